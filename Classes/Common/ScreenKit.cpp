/*
 * Compares a loaded node graph with the tags a screen declares, and hands the screen its nodes.
 * Two routes share FindNodeByTag and NodeHasKind: CheckGraphContract gathers faults as strings,
 * while CGraphBinder::lookup fetches one node, logs a failure and clears m_bOk when the node was
 * required. A screen builds the binder on its graph, fetches and wires nodes through it, then
 * reads ok(). The scene helpers pass null along, so a layer that failed its set-up ends in
 * ChangeToScene keeping the running scene.
 */
#include "ScreenKit.h"

#include "SceneManager.h"
#include "engine/control_button.h"
#include "engine/control_slider.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/progress_timer.h"
#include "engine/scroll_view.h"
#include "engine/sprite.h"

const char* NodeKindName(ENodeKind kind) {
  switch (kind) {
    case ENodeKind::Node:
      return "node";
    case ENodeKind::Sprite:
      return "sprite";
    case ENodeKind::Label:
      return "label";
    case ENodeKind::Menu:
      return "menu";
    case ENodeKind::MenuItem:
      return "menu item";
    case ENodeKind::ControlButton:
      return "control button";
    case ENodeKind::ControlSlider:
      return "slider";
    case ENodeKind::ScrollView:
      return "scroll view";
    case ENodeKind::ProgressTimer:
      return "progress timer";
    case ENodeKind::Layer:
      return "layer";
  }
  // Reached only by a value outside the enumerators, such as a cast integer. With no default case,
  // the compiler can warn when a new kind has no name here.
  return "?";
}

// Tests by dynamic_cast, so a subclass passes as its base: a CTapMenu counts as a Menu. Null has
// no kind, not even Node.
bool NodeHasKind(const engine::Node* node, ENodeKind kind) {
  if (!node) return false;
  switch (kind) {
    case ENodeKind::Node:
      return true;
    case ENodeKind::Sprite:
      return dynamic_cast<const engine::Sprite*>(node) != nullptr;
    case ENodeKind::Label:
      return dynamic_cast<const engine::Label*>(node) != nullptr;
    case ENodeKind::Menu:
      return dynamic_cast<const engine::Menu*>(node) != nullptr;
    case ENodeKind::MenuItem:
      return dynamic_cast<const engine::MenuItem*>(node) != nullptr;
    case ENodeKind::ControlButton:
      return dynamic_cast<const engine::ControlButton*>(node) != nullptr;
    case ENodeKind::ControlSlider:
      return dynamic_cast<const engine::ControlSlider*>(node) != nullptr;
    case ENodeKind::ScrollView:
      return dynamic_cast<const engine::ScrollView*>(node) != nullptr;
    case ENodeKind::ProgressTimer:
      return dynamic_cast<const engine::ProgressTimer*>(node) != nullptr;
    case ENodeKind::Layer:
      return dynamic_cast<const engine::Layer*>(node) != nullptr;
  }
  return false;
}

// If a tag is listed twice, the first entry wins. The result points into `tags` and is valid only
// while that vector is unchanged.
const SNodeTag* SGraphContract::find(int tag) const {
  for (const SNodeTag& t : tags)
    if (t.tag == tag) return &t;
  return nullptr;
}

std::vector<std::string> CheckGraphContract(const SGraphContract& contract, engine::Node* root) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string& what) {
    faults.push_back(std::string(contract.file) + " (" + contract.screen + "): " + what);
  };
  if (!root) {
    fault("cannot be read");
    return faults;
  }
  for (size_t i = 0; i < contract.tags.size(); ++i) {
    const SNodeTag& t = contract.tags[i];
    const std::string name = "tag " + std::to_string(t.tag) + " (" + t.role + ")";
    // Looks at earlier entries only, so a pair is reported once, at the later entry; a tag listed
    // three times gives 1 + 2 = 3 faults.
    for (size_t j = 0; j < i; ++j)
      if (contract.tags[j].tag == t.tag) fault(name + " is declared twice");
    engine::Node* node = FindNodeByTag(root, t.tag);
    if (!node) {
      // Optional excuses absence only: a node that is present with the wrong kind is a fault
      // either way.
      if (!t.optional) fault(name + " is missing, expected a " + NodeKindName(t.kind));
    } else if (!NodeHasKind(node, t.kind)) {
      fault(name + " is a " + node->typeName() + ", expected a " + NodeKindName(t.kind));
    }
  }
  return faults;
}

std::vector<std::string> CheckShippedGraph(const SGraphContract& contract) {
  // The local pointer keeps the graph alive during the check; the faults are strings of their own
  // and outlive it.
  TRefCountPtr<engine::Node> root = LoadNodeGraphFromFile(contract.file);
  return CheckGraphContract(contract, root.get());
}

// The contract is kept by reference and must outlive the binder. A null root makes ok() false from
// the start, before any lookup.
CGraphBinder::CGraphBinder(const SGraphContract& contract, engine::Node* root)
    : m_rContract(contract), m_pRoot(root), m_bOk(root != nullptr) {
  if (!root) ENGINE_LOGE("%s: %s could not be loaded", contract.screen, contract.file);
}

engine::Node* CGraphBinder::lookup(int tag, ENodeKind kind) {
  // A tag declared as Menu may be fetched as Menu, Layer or Node; one declared as ControlButton
  // only as ControlButton or Node.
  const SNodeTag* declared = m_rContract.find(tag);
  // Only kinds that are the same or more general than the declared one: the
  // contract test checks the declared kind, so a binding may not ask for more.
  const bool fits = declared && (declared->kind == kind || kind == ENodeKind::Node ||
                                 (kind == ENodeKind::Layer && declared->kind == ENodeKind::Menu));
  if (!ENGINE_ASSERT(fits, "tag not declared with this kind in the screen's graph contract")) {
    ENGINE_LOGE("%s: %s: tag %d asked for as a %s is not in the contract that way",
                m_rContract.screen, m_rContract.file, tag, NodeKindName(kind));
    return nullptr;
  }
  // The constructor has already logged the null root and cleared m_bOk, so this stays silent
  // instead of logging once per tag.
  if (!m_pRoot) return nullptr;
  engine::Node* node = FindNodeByTag(m_pRoot, tag);
  if (node && NodeHasKind(node, kind)) return node;
  // Nothing sets the flag back to true, so a single ok() after the last lookup covers them all.
  if (!declared->optional) m_bOk = false;
  if (!node) {
    if (!declared->optional)
      ENGINE_LOGE("%s: %s: tag %d (%s, expected %s) is missing", m_rContract.screen,
                  m_rContract.file, tag, declared->role, NodeKindName(kind));
  } else {
    // Logged for optional tags too, unlike an absent optional node, which passes silently.
    ENGINE_LOGE("%s: %s: tag %d (%s) is a %s, expected %s", m_rContract.screen, m_rContract.file,
                tag, declared->role, node->typeName(), NodeKindName(kind));
  }
  return nullptr;
}

engine::MenuItem* CGraphBinder::menuItem(int tag, engine::MenuCallback fn) {
  engine::MenuItem* item = get<engine::MenuItem>(tag);
  if (item) item->setCallback(std::move(fn));
  return item;
}

engine::ControlButton* CGraphBinder::button(
    int tag, std::function<void(engine::Ref*, engine::ControlEvent)> fn,
    engine::ControlEvent events) {
  engine::ControlButton* b = get<engine::ControlButton>(tag);
  // m_pRoot cannot be null here, because lookup returns no node without a root.
  if (b) b->addTargetWithActionForControlEvents(m_pRoot, std::move(fn), events);
  return b;
}

// The four row tags take indices 0 to 3 and the screen's own follow from 4 in their given order.
std::vector<SNodeTag> TopRowTags(const STopRow& row, std::vector<SNodeTag> others) {
  others.insert(others.begin(), {{row.back, ENodeKind::ControlButton, "back"},
                                 {row.settings, ENodeKind::ControlButton, "settings"},
                                 {row.roleInfo, ENodeKind::ControlButton, "role info"},
                                 {row.share, ENodeKind::ControlButton, "share"}});
  return others;
}

void BindTopRow(CGraphBinder& bind, const STopRow& row,
                std::function<void(engine::Ref*, engine::ControlEvent)> fn) {
  bind.button(row.back, fn);
  bind.button(row.settings, fn);
  // The shift is relative to the place the graph gives: x = 500 becomes 380. Binding the same
  // loaded graph a second time would move it again, to 260.
  if (engine::ControlButton* role = bind.button(row.roleInfo, fn))
    role->setPositionX(role->getPosition().x - 120);
  if (engine::ControlButton* share = bind.button(row.share, fn)) {
    share->setPreferredSize(engine::Size(98, 99));
    share->setEnabled(false);
  }
}

void ChangeToScene(engine::Scene* scene) {
  if (!scene) {
    ENGINE_LOGE("screen change: the next screen could not be made; staying here");
    return;
  }
  SceneManager::changeScene(eSceneChange_Fade, scene, kScreenChangeSeconds);
}

// Passing null through lets scene() hand a failed layer set-up to its caller as a null scene.
engine::Scene* SceneWithLayer(engine::Layer* layer) {
  if (!layer) return nullptr;
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(layer);
  return scene;
}
