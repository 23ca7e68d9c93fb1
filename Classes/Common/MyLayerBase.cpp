#include "MyLayerBase.h"

#include "engine/node.h"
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
  removeAllChildrenWithCleanup(true);
  DropUnusedTextures();
}

engine::Node* FindNodeByTag(engine::Node* node, int tag) {
  if (!node) return nullptr;
  if (engine::Node* direct = node->getChildByTag(tag)) return direct;
  for (engine::Node* child : node->getChildren()) {
    if (!child) break;
    if (engine::Node* found = FindNodeByTag(child, tag)) return found;
  }
  return nullptr;
}
