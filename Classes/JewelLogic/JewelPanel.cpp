#include "JewelPanel.h"

TRefCountPtr<CJewelPanel> gJewelPanelForBullet;
