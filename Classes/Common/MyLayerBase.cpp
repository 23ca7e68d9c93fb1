/*
 * Trims the texture caches when a layer enters or exits, attaches loaded node graphs to it, and
 * searches node trees by tag.
 */
#include "MyLayerBase.h"

#include "engine/node.h"
#include "engine/node_graph.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace {

void DropUnusedTextures() {
  engine::SpriteFrameCache::instance().removeUnusedSpriteFrames();
  engine::TextureCache::instance().removeUnusedTextures();
  engine::TextureCache::instance().dumpCachedTextureInfo();
}

}  // namespace

CMyLayerBase::~CMyLayerBase() = default;

void CMyLayerBase::onEnter() {
  DropUnusedTextures();
  engine::Layer::onEnter();
}

void CMyLayerBase::onExit() {
  engine::Layer::onExit();
  // Children go before the second trim, because textures they still use would survive it.
  removeAllChildrenWithCleanup(true);
  DropUnusedTextures();
}

TRefCountPtr<engine::Node> LoadNodeGraphFromFile(const char* path) {
  if (!path) return {};
  // The reader's result holds the root only until it goes out of scope here.
  engine::NodeGraphResult graph = engine::NodeGraphReader::load(path);
  return TRefCountPtr<engine::Node>(graph.root.get());
}

engine::Node* CMyLayerBase::AddNodeGraphFromFile(const char* path) {
  TRefCountPtr<engine::Node> root = LoadNodeGraphFromFile(path);
  if (!root) return nullptr;
  addChild(root);
  return root.get();
}

engine::Node* FindNodeByTag(engine::Node* node, int tag) {
  if (!node) return nullptr;
  // Checked before descending: if A and B are the children, in that order, and both B and a child
  // of A carry tag 7, B is returned.
  if (engine::Node* direct = node->getChildByTag(tag)) return direct;
  for (engine::Node* child : node->getChildren()) {
    if (!child) break;
    if (engine::Node* found = FindNodeByTag(child, tag)) return found;
  }
  return nullptr;
}
