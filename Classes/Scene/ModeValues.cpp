/*
 * Defines the shared mode values once, with their starting settings.
 */
#include "ModeValues.h"

int _gold_mos = kInitialGoldMos;
signed char _gold_pd = kFlagOff;
signed char _gold_kre = kFlagOff;
int jiv_cs = kBaseDropChance;
int jiv_ten = 0;
int jiv_tunt = 0;
int worinima = 0;
