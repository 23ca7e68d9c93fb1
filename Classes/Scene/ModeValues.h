// The process-wide values that the menus, the item screen and the battle
// modes hand to each other, with their initial values. They live for the
// process and are not stored; the battle screen puts the item-screen flags
// back when it is left, the prize board ends the endless run.
#pragma once

// The mode chosen on the mode screen: 0 story, 1 challenge, 2 endless (the
// stage service's game mode is set with it and numbers them differently).
extern int _gold_mos;
// Item-screen flags, 1 = off, 0 = on: _gold_pd doubles the challenge reward
// on its result screen, _gold_kre doubles the coins gained in a challenge.
extern signed char _gold_pd;
extern signed char _gold_kre;
// Endless drop chance in percent: the base, and the extra of the two endless
// items chosen on the item screen.
extern int jiv_cs;
extern int jiv_ten;
extern int jiv_tunt;
// Battles won in the current endless run.
extern int worinima;

// The initial values (the battle screen's exit restores the flags it owns).
constexpr int kInitialGoldMos = 0;
constexpr signed char kFlagOff = 1;
constexpr signed char kFlagOn = 0;
constexpr int kBaseDropChance = 10;
