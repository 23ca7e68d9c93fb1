// The node-graph reader: builds a node tree with its timelines from one of our
// JSON graph files (docs/node-graph-format.md is the format). Screens and
// effects are laid out in such files; the game looks nodes up by tag after
// loading and attaches its own handlers (the reader binds no callbacks).
//
// Faults: a file that cannot be read, is not valid JSON, names an unknown node
// type or gives a property a value of the wrong type yields an empty result
// and one log line naming the file and the fault. A node whose picture is
// missing keeps its place (an empty sprite of the declared size) and is
// logged; so is a nested graph that cannot be read (an empty node in its
// place). Limits on size, nesting, node count and nested files keep a hostile
// file from exhausting memory or recursing forever.
//
// Lifetimes: the result holds one reference to the root and one to its
// animation manager. The root owns its manager (AnimationManager::forNode
// finds it), so keeping only the root is enough. A nested graph's root owns
// its own manager.
#pragma once

#include <cstddef>
#include <string>

#include "engine/animation_manager.h"
#include "engine/geometry.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace engine {

struct NodeGraphLimits {
  static constexpr size_t kMaxFileBytes = 4u << 20;
  // Nesting of nodes (children of children ...) in one file.
  static constexpr int kMaxNodeDepth = 64;
  // Nesting of JSON arrays and objects in one file (checked before parsing).
  static constexpr int kMaxJsonDepth = 256;
  // Nodes made by one read, nested graphs included.
  static constexpr size_t kMaxNodes = 20000;
  // Graph files opened by one read (each nesting counts).
  static constexpr size_t kMaxIncludes = 256;
  // Nested graphs inside nested graphs.
  static constexpr int kMaxIncludeDepth = 16;
  static constexpr size_t kMaxKeyframes = 200000;
};

struct NodeGraphResult {
  RefPtr<Node> root;
  RefPtr<AnimationManager> animationManager;
  explicit operator bool() const { return root.get() != nullptr; }
};

class NodeGraphReader {
 public:
  NodeGraphReader();

  // Size that percentages on the root refer to (the design size by default).
  void setRootParentSize(const Size& s) { rootParentSize_ = s; }
  const Size& rootParentSize() const { return rootParentSize_; }

  // Reads a graph file through FileUtils (search paths). The autoplay
  // sequences (this graph's and nested ones') are started before returning.
  NodeGraphResult readFile(const std::string& name);
  // Reads a graph from memory; `nameForLogs` names it in log lines. Nested
  // graph files it names are read through FileUtils.
  NodeGraphResult readFromString(const std::string& json, const std::string& nameForLogs);

  // Shorthands with the default settings.
  static NodeGraphResult load(const std::string& name) { return NodeGraphReader().readFile(name); }
  // The root alone, autoreleased (its manager stays reachable through
  // AnimationManager::forNode), or null.
  static Node* loadRoot(const std::string& name);

 private:
  Size rootParentSize_;
};

}  // namespace engine
