/*
 * Creates a node tied to one texture and checks that the children added to it are sprites showing
 * that texture. The node holds its own reference to the texture, exchanged in setTexture() and
 * dropped in the destructor.
 */
#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/texture_cache.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& imageFile, unsigned capacity) {
  Texture2D* t = TextureCache::instance().addImage(imageFile);
  if (!t) {
    ENGINE_LOGE("SpriteBatchNode: cannot load picture '%s'", imageFile.c_str());
    return nullptr;
  }
  return createWithTexture(t, capacity);
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* t, unsigned capacity) {
  if (!t) {
    ENGINE_LOGE("SpriteBatchNode: createWithTexture with a null texture");
    return nullptr;
  }
  auto* b = new SpriteBatchNode();
  b->initWithTexture(t, capacity);
  b->autorelease();
  return b;
}

SpriteBatchNode::~SpriteBatchNode() {
  if (texture_) texture_->release();
}

// The capacity is ignored, so it sets no limit on children. The result is false for a null
// texture, which createWithTexture() has already ruled out.
bool SpriteBatchNode::initWithTexture(Texture2D* t, unsigned /*capacity*/) {
  setTexture(t);
  return t != nullptr;
}

// Children are not revisited here: their textures are compared with the batch's only at the moment
// they are added.
void SpriteBatchNode::setTexture(Texture2D* t) {
  if (t == texture_) return;
  if (t) t->retain();
  if (texture_) texture_->release();
  texture_ = t;
}

// A child of the wrong type or texture is only logged; it is still passed on to Node::addChild(),
// as is a null child.
void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
  if (child) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
      ENGINE_LOGE("SpriteBatchNode: child '%s' (%s) is not a Sprite", child->getName().c_str(),
                  child->typeName());
    } else if (sprite->getTexture() != texture_) {
      ENGINE_LOGE("SpriteBatchNode: sprite '%s' shows texture '%s', the batch holds '%s'",
                  child->getName().c_str(),
                  sprite->getTexture() ? sprite->getTexture()->name().c_str() : "(none)",
                  texture_ ? texture_->name().c_str() : "(none)");
    }
  }
  Node::addChild(child, zOrder, tag);
}

}  // namespace engine
