/*
 * Loads an item's fixed data from its table row; the held count is not touched here, so the owner
 * sets it separately.
 */
#include "Item.h"

#include "GameTables.h"
#include "engine/log.h"

bool CItem::init(int itemID) {
  // Stored before the lookup, so an item without a row still knows its ID.
  m_nID = itemID;
  CFlexiExcelTable* items = static_cast<CFlexiExcelTable*>(GetItemInfoTable());
  int row = items->FindLn(0, itemID);
  if (row < 0) {
    ENGINE_LOGW("Can't find item (ID = %d) in item table.", itemID);
    return true;
  }
  int nameID = 0, descID = 0;
  items->Get(row, CItemInfo::NameTextID, nameID, 0);
  items->Get(row, CItemInfo::DescTextID, descID, 0);
  items->Get(row, CItemInfo::Mode, m_nMode, -1);
  items->Get(row, CItemInfo::Cost, m_nCost, 0);
  m_strName = FindText(nameID);
  m_strDesc = FindText(descID);
  if (const std::string* icon = items->GetStringFieldValue(row, CItemInfo::IconRes))
    m_strIcon = *icon;
  return true;
}
