/*
 * Turns one row of the equipment table into a filled record: the ID is looked up in column 0,
 * numbers come straight from the row, and name and description go through text IDs to FindText.
 */
#include "Equip.h"

#include "GameTables.h"
#include "engine/log.h"

bool CEquip::init(int equipID) {
  CFlexiExcelTable* equips = static_cast<CFlexiExcelTable*>(GetEquipInfoTable());
  int row = equips->FindLn(0, equipID);
  if (row < 0) {
    ENGINE_LOGW("Can't find equipment (ID = %d) in equipment table.", equipID);
    return true;
  }
  int nameID = 0, descID = 0;
  equips->Get(row, CEquipInfo::NameTextID, nameID, 0);
  equips->Get(row, CEquipInfo::DescTextID, descID, 0);
  equips->Get(row, CEquipInfo::HP, m_nHP, 1);
  equips->Get(row, CEquipInfo::MP, m_nMP, 1);
  equips->Get(row, CEquipInfo::Attack, m_nAttack, 1);
  equips->Get(row, CEquipInfo::Cost, m_nCost, 0);
  m_strName = FindText(nameID);
  m_strDesc = FindText(descID);
  // A null result leaves the icon name as it was.
  if (const std::string* icon = equips->GetStringFieldValue(row, CEquipInfo::IconRes))
    m_strIcon = *icon;
  return true;
}
