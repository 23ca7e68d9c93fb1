// The common ground of every screen: a layer that loads its node-graph file
// into itself and keeps the texture caches small as screens come and go, the
// node-graph loader, and the tag search screens use to find their buttons,
// labels and sprites.
//
// Entering a screen drops the sprite frames and textures nobody uses; leaving
// it removes all its children (with clean-up) and drops again, so a screen's
// textures are freed while the next one comes in.
#pragma once

#include <string>

#include "TRefCountPtr.h"
#include "engine/layer.h"

namespace engine {
class Node;
}

class CMyLayerBase : public engine::Layer {
 public:
  ~CMyLayerBase() override;
  void onEnter() override;
  void onExit() override;

  // Loads the graph and adds its root as a child (default z-order and tag).
  // Returns the root, borrowed (the layer holds it), or null when the file
  // cannot be read (nothing is added).
  engine::Node* AddNodeGraphFromFile(const char* path);
};

// The root of the graph in `path`, holding the only reference, or an empty
// pointer when the file cannot be read (the reader logs why).
TRefCountPtr<engine::Node> LoadNodeGraphFromFile(const char* path);

// First node with `tag` strictly below `node`: at every level the direct
// children (in child order) come before any grandchild, and the subtrees are
// searched in child order. Null when there is none. Borrowed.
engine::Node* FindNodeByTag(engine::Node* node, int tag);
