// What every screen needs beside the layer base, so that no screen repeats it:
//
// - a graph contract: the tags a screen uses in one node-graph file, each with
//   the kind of node it must be (SGraphContract). The contract is the one list
//   of a graph's tags; the contract test checks every shipped graph against it.
// - CGraphBinder: takes a loaded graph's nodes by tag, once, at set-up, typed.
//   A missing or wrong-kind node is logged with the screen, the graph file,
//   the tag, the expected and the found kind, and fails the set-up when it was
//   required. Buttons are wired to member callbacks in the same call.
// - screen factories (create/scene in one call) and the one screen change the
//   game uses between screens (a 0.5 s fade).
//
// Lifetimes: nodes handed out by a binder are borrowed from the loaded graph,
// which the screen's layer holds; contracts are static data.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "MyLayerBase.h"
#include "engine/control.h"
#include "engine/layer.h"
#include "engine/menu.h"

namespace engine {
class ControlButton;
class ControlSlider;
class Label;
class ProgressTimer;
class ScrollView;
class Sprite;
class Scene;
}  // namespace engine

// What a tagged node must be. Label covers text and bitmap-font labels;
// MenuItem covers image and sprite items.
enum class ENodeKind {
  Node,
  Sprite,
  Label,
  Menu,
  MenuItem,
  ControlButton,
  ControlSlider,
  ScrollView,
  ProgressTimer,
  Layer,
};
const char* NodeKindName(ENodeKind kind);
bool NodeHasKind(const engine::Node* node, ENodeKind kind);

template <class T>
struct NodeKindOf;
#define BORRELS_NODE_KIND(Type, Kind)                   \
  template <>                                           \
  struct NodeKindOf<Type> {                             \
    static constexpr ENodeKind value = ENodeKind::Kind; \
  };
BORRELS_NODE_KIND(engine::Node, Node)
BORRELS_NODE_KIND(engine::Sprite, Sprite)
BORRELS_NODE_KIND(engine::Label, Label)
BORRELS_NODE_KIND(engine::Menu, Menu)
BORRELS_NODE_KIND(engine::MenuItem, MenuItem)
BORRELS_NODE_KIND(engine::ControlButton, ControlButton)
BORRELS_NODE_KIND(engine::ControlSlider, ControlSlider)
BORRELS_NODE_KIND(engine::ScrollView, ScrollView)
BORRELS_NODE_KIND(engine::ProgressTimer, ProgressTimer)
BORRELS_NODE_KIND(engine::Layer, Layer)
#undef BORRELS_NODE_KIND

struct SNodeTag {
  int tag;
  ENodeKind kind;
  const char* role;       // what the screen does with it, for log lines
  bool optional = false;  // the screen copes without it
};

// The tags one screen uses in one graph file.
struct SGraphContract {
  const char* screen;  // the class that loads the graph
  const char* file;    // as the screen names it ("scene/MS.ccbi")
  std::vector<SNodeTag> tags;

  const SNodeTag* find(int tag) const;
};

// Checks a loaded graph against a contract: one line per fault, naming the
// file, the tag, its role and the expected and found kinds. Also flags a tag
// declared twice. Empty when the graph keeps the contract.
std::vector<std::string> CheckGraphContract(const SGraphContract& contract, engine::Node* root);
// The same for the shipped file the contract names (loaded through the
// search paths); an unreadable file is one fault.
std::vector<std::string> CheckShippedGraph(const SGraphContract& contract);

// Every graph contract of the game, for the contract test and the screen
// test (Classes/Scene/ScreenDirectory.cpp fills it).
const std::vector<const SGraphContract*>& AllGraphContracts();

class CGraphBinder {
 public:
  // `root` is the loaded graph (null when it could not be read: then every
  // required lookup fails, and the failure is logged once).
  CGraphBinder(const SGraphContract& contract, engine::Node* root);

  // The node with `tag` as a T. A tag the contract does not declare, or
  // declares as another kind, is a programming fault (asserted). A missing
  // node, or one of the wrong kind, gives null and a log line; when the
  // contract says the node is required, ok() turns false.
  template <class T>
  T* get(int tag) {
    return static_cast<T*>(lookup(tag, NodeKindOf<T>::value));
  }

  // A menu item whose activation calls `fn` (the sender is the item).
  engine::MenuItem* menuItem(int tag, engine::MenuCallback fn);
  // A control button whose `events` (touch-up-inside by default) call `fn`.
  engine::ControlButton* button(int tag, std::function<void(engine::Ref*, engine::ControlEvent)> fn,
                                engine::ControlEvent events = engine::ControlEvent::TouchUpInside);

  // False once a required node was missing or of the wrong kind.
  bool ok() const { return m_bOk; }
  engine::Node* root() const { return m_pRoot; }
  const SGraphContract& contract() const { return m_rContract; }

 private:
  engine::Node* lookup(int tag, ENodeKind kind);

  const SGraphContract& m_rContract;
  engine::Node* m_pRoot;  // borrowed
  bool m_bOk;
};

// The button row the chapter, stage and item screens share: back, settings,
// role info (moved 120 points left at set-up) and a share button shown
// disabled. TopRowTags goes into a contract; BindTopRow wires the four to one
// touch-up-inside handler.
struct STopRow {
  int back, settings, roleInfo, share;
};
std::vector<SNodeTag> TopRowTags(const STopRow& row, std::vector<SNodeTag> others);
void BindTopRow(CGraphBinder& bind, const STopRow& row,
                std::function<void(engine::Ref*, engine::ControlEvent)> fn);

// Screen changes: every change between screens is this fade.
constexpr float kScreenChangeSeconds = 0.5f;
// Replaces the running scene with `scene` (autoreleased; null does nothing).
void ChangeToScene(engine::Scene* scene);

// Screen factories. `T::init()` returns false when set-up failed; the layer
// is then destroyed and null returned. The scene holds the layer as its only
// child.
template <class T>
T* CreateScreenLayer() {
  T* layer = new T();
  if (!layer->init()) {
    layer->release();
    return nullptr;
  }
  layer->autorelease();
  return layer;
}
engine::Scene* SceneWithLayer(engine::Layer* layer);

// The create()/scene() pair every screen has.
#define BORRELS_SCREEN_FACTORIES(Class)                                                \
  static Class* create() { return CreateScreenLayer<Class>(); }                        \
  static engine::Scene* scene() { return SceneWithLayer(CreateScreenLayer<Class>()); } \
  const char* typeName() const override { return #Class; }

// A layer of this kind, found below `node` (the running scene in tests and
// the screen directory), or null.
template <class T>
T* FindLayerOfType(engine::Node* node) {
  if (!node) return nullptr;
  for (engine::Node* child : node->getChildren())
    if (T* found = dynamic_cast<T*>(child)) return found;
  return nullptr;
}
