// Consumable items: one row of the item table with the count the player
// holds. An item's mode column says before which battle it is offered
// (ENUM_ITEM_MODE_TYPE + 1).
//
// Lifetimes: plain records; the player's attributes own them in their item map.
#pragma once

#include <string>

// ENUM_ITEM_MODE_TYPE (0 story, 1 endless, 2 challenge, 3 player against
// player) is defined once, with the stage service that holds the current mode.
#include "StageService.h"

// Item effects the battle screens interpret (item table columns 5 and 6).
enum {
  ITEM_EFFECT_NPC_SLOWER = 1,      // column 5: the NPC's skills wait 30 s longer (story)
  ITEM_EFFECT_MAGIC_BOX = 2,       // column 5: a magic box on the first board (story)
  ITEM_BUFF_EFFECT_REVIVE = 15,    // column 6: revive when the player falls
  ITEM_BUFF_EFFECT_NPC_DIED = 16,  // column 6: bonus when the NPC falls
};

class CItem {
 public:
  // Fills the fields from the item's row; always true. An ID without a row
  // keeps the values after construction (and logs it).
  bool init(int itemID);

  int m_nID = -1;
  std::string m_strName;
  std::string m_strDesc;
  std::string m_strIcon;
  int m_nCount = 0;  // set by the owner
  int m_nMode = -1;  // mode + 1: offered before battles of that mode
  int m_nCost = 0;
};
