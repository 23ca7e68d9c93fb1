#include "Notify.h"

#include "engine/notification_center.h"

void SNofityBase::SendNofity() {
  engine::NotificationCenter::instance().postNotification(GetName(), this);
}
