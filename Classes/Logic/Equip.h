// A piece of equipment: one row of the equipment table (name, description,
// icon, the HP, MP and attack it adds, its price). The equipment ID is the
// key under which the owner keeps the record; the record does not hold it.
//
// Lifetimes: plain record; the player's attributes own it in their equipment map.
#pragma once

#include <string>

class CEquip {
 public:
  // Fills the fields from the equipment's row; always true. An ID without a
  // row keeps the values after construction (and logs it).
  bool init(int equipID);

  std::string m_strName;
  std::string m_strDesc;
  std::string m_strIcon;
  int m_nHP = 1;
  int m_nMP = 1;
  int m_nAttack = 1;
  int m_nCost = 0;
};
