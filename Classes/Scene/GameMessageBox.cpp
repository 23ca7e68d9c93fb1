/*
 * Loads the box with its five pages hidden, shows the page that setTxtInfo picks, and turns a
 * button press into a posted answer followed by the box's removal. init must have succeeded before
 * setTxtInfo runs, because the page pointers it fills are used there without a null check.
 */
#include "GameMessageBox.h"

#include "Notify.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/menu.h"

namespace {

constexpr const char* kGraph = "scene/MessageBox.ccbi";
constexpr int kPages = 5;

}  // namespace

const SGraphContract& CGameMessageBox::Contract() {
  static const SGraphContract contract = {
      "CGameMessageBox",
      kGraph,
      {
          {TAG_FIRST_PAGE + 0, ENodeKind::Node, "page: a free text"},
          {TAG_FIRST_PAGE + 1, ENodeKind::Node, "page: not enough diamonds"},
          {TAG_FIRST_PAGE + 2, ENodeKind::Node, "page: a notice"},
          {TAG_FIRST_PAGE + 3, ENodeKind::Node, "page: confirm a purchase"},
          {TAG_FIRST_PAGE + 4, ENodeKind::Node, "page: not enough coins"},
          {TAG_PAGE_TEXT, ENodeKind::Label, "a page's text"},
          {TAG_MENU, ENodeKind::Menu, "the buttons' menu"},
          {TAG_FIRST_BUTTON, ENodeKind::MenuItem, "first button (answer 0)"},
          {TAG_SECOND_BUTTON, ENodeKind::MenuItem, "second button (answer 1)"},
      },
  };
  return contract;
}

int CGameMessageBox::PageTagForID(int id) {
  // The index is the ID and the entry is the page's tag. The order is not straight: ID 2 gives tag
  // 103 and ID 3 gives tag 102.
  static const int kPageOfID[kPages] = {100, 101, 103, 102, 104};
  return id >= 0 && id < kPages ? kPageOfID[id] : -1;
}

bool CGameMessageBox::init() {
  CGraphBinder bind(Contract(), AddNodeGraphFromFile(kGraph));
  for (int i = 0; i < kPages; ++i) m_pPages[i] = bind.get<engine::Node>(TAG_FIRST_PAGE + i);
  auto answer = [this](engine::Ref* sender) { menuClickHandle(sender); };
  bind.menuItem(TAG_FIRST_BUTTON, answer);
  bind.menuItem(TAG_SECOND_BUTTON, answer);
  engine::Menu* menu = bind.get<engine::Menu>(TAG_MENU);
  if (!bind.ok()) return false;

  for (engine::Node* page : m_pPages) {
    page->setVisible(false);
    // Pages may lie apart in the graph, so each takes the first page's position and whichever is
    // shown appears at the same place. A page without a text label is only logged, since
    // setTxtInfo skips a missing label.
    page->setPosition(m_pPages[0]->getPosition());
    if (!FindNodeByTag(page, TAG_PAGE_TEXT))
      ENGINE_LOGW("CGameMessageBox: %s: page %d has no text label %d", kGraph, page->getTag(),
                  TAG_PAGE_TEXT);
  }
  menu->setHandlerPriority(kMenuTouchPriority);
  setKeypadEnabled(true);
  return true;
}

void CGameMessageBox::setTxtInfo(ENUM_MESSAGE_BOX_ID id, const char* text) {
  const int pageTag = PageTagForID(id);
  if (pageTag < 0) return;
  // Tags count from 100, so ID 2 with tag 103 uses index 3.
  engine::Node* page = m_pPages[pageTag - TAG_FIRST_PAGE];
  if (id == MESSAGE_BOX_TEXT || id == MESSAGE_BOX_CONFIRM_PURCHASE)
    if (auto* label = dynamic_cast<engine::Label*>(FindNodeByTag(page, TAG_PAGE_TEXT)))
      label->setString(text ? text : "");
  page->setVisible(true);
}

void CGameMessageBox::menuClickHandle(engine::Ref* sender) {
  auto* item = dynamic_cast<engine::Node*>(sender);
  const int tag = item ? item->getTag() : -1;
  // The observer may remove its screen; the box lives until it has closed.
  engine::RefPtr<CGameMessageBox> keep(this);
  if (tag == TAG_FIRST_BUTTON) GameEvents::PostMessageBoxAnswer(0);
  if (tag == TAG_SECOND_BUTTON) GameEvents::PostMessageBoxAnswer(1);
  // The box closes for any sender, even one whose tag matches neither button; then no answer is
  // posted.
  removeFromParentAndCleanup(true);
}
