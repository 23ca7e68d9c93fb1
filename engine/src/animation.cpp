/*
 * Plays sprite frames over time and keeps animations by name. Animate::create() turns the frames'
 * delays into fractions of one loop; update() turns the overall progress into a loop and a
 * position in it, then shows the latest frame due. nextFrame_ and executedLoops_ carry the place
 * from one update to the next, so startWithTarget() must reset them before a run. The cache fills
 * itself from plist dictionaries, finding frames through SpriteFrameCache, and hands out the
 * stored object itself, not a copy.
 */
#include "engine/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace engine {

// ---- Animation ----

Animation* Animation::create() {
  auto* a = new Animation();
  a->autorelease();
  return a;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames,
                                             float delayPerUnit, unsigned loops) {
  Animation* a = create();
  for (SpriteFrame* f : frames) a->addSpriteFrame(f);
  a->setDelayPerUnit(delayPerUnit);
  a->setLoops(loops);
  return a;
}

// A negative delay counts as 0. Null frames are refused, so the stored list holds only usable
// ones.
void Animation::addSpriteFrame(SpriteFrame* frame, float delayUnits) {
  if (!ENGINE_ASSERT(frame, "Animation: null sprite frame")) return;
  frames_.push_back(AnimationFrame{RefPtr<SpriteFrame>(frame), delayUnits > 0 ? delayUnits : 0});
}

bool Animation::addSpriteFrameWithFileName(const std::string& file) {
  Texture2D* t = TextureCache::instance().addImage(file);
  if (!t) {
    ENGINE_LOGE("Animation: cannot load frame picture '%s'", file.c_str());
    return false;
  }
  // The frame covers the whole picture, starting at its origin.
  Size s = t->contentSize();
  addSpriteFrame(SpriteFrame::create(t, Rect(0, 0, s.width, s.height)));
  return true;
}

float Animation::getTotalDelayUnits() const {
  float total = 0;
  for (const AnimationFrame& f : frames_) total += f.delayUnits;
  return total;
}

// The frame list is copied but the SpriteFrame objects are shared, so adding frames to the clone
// leaves this animation as it is.
Animation* Animation::clone() const {
  Animation* a = create();
  a->frames_ = frames_;
  a->delayPerUnit_ = delayPerUnit_;
  a->loops_ = loops_;
  a->restoreOriginalFrame_ = restoreOriginalFrame_;
  return a;
}

// ---- Animate ----

Animate* Animate::create(Animation* animation) {
  if (!animation) {
    ENGINE_LOGE("Animate: null animation");
    return nullptr;
  }
  auto* a = new Animate();
  a->initWithDuration(animation->getDuration() * animation->getLoops());
  animation->retain();
  a->animation_ = animation;
  float units = animation->getTotalDelayUnits();
  float acc = 0;
  for (const AnimationFrame& f : animation->getFrames()) {
    // Start of the frame within one loop: delays of 1, 2 and 1 units give 0, 0.25 and 0.75. If the
    // delays add up to 0, the splits are all 0 and the last frame shows at once. update() indexes
    // this list by frame, so the animation must not gain frames after this point.
    a->splitTimes_.push_back(units > 0 ? acc / units : 0);
    acc += f.delayUnits;
  }
  a->autorelease();
  return a;
}

Animate::~Animate() {
  if (originalFrame_) originalFrame_->release();
  if (animation_) animation_->release();
}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // On a node of another type sprite_ stays null: update() does nothing, yet the action still
  // takes its full time.
  sprite_ = dynamic_cast<Sprite*>(target);
  if (!sprite_ && target) {
    ENGINE_LOGE("Animate: target '%s' (%s) is not a Sprite", target->getName().c_str(),
                target->typeName());
  }
  // A restart without stop() would still hold the frame saved earlier; it is released here so that
  // its retain is not leaked.
  if (originalFrame_) {
    originalFrame_->release();
    originalFrame_ = nullptr;
  }
  if (sprite_ && animation_->getRestoreOriginalFrame()) {
    originalFrame_ = sprite_->displayFrame();
    originalFrame_->retain();
  }
  nextFrame_ = 0;
  executedLoops_ = 0;
}

// The original frame is put back even when the action is stopped early. This has to happen before
// sprite_ and the saved frame are cleared.
void Animate::stop() {
  if (sprite_ && originalFrame_ && animation_->getRestoreOriginalFrame()) {
    sprite_->setDisplayFrame(originalFrame_);
  }
  if (originalFrame_) {
    originalFrame_->release();
    originalFrame_ = nullptr;
  }
  sprite_ = nullptr;
  ActionInterval::stop();
}

void Animate::update(float t) {
  if (!sprite_) return;
  const auto& frames = animation_->getFrames();
  if (frames.empty()) return;
  unsigned loops = animation_->getLoops();
  if (t < 1.0f) {
    // With 3 loops, t = 0.5 gives 1.5: loop 1, halfway through. Entering a later loop sends
    // nextFrame_ back to the first frame, and t becomes the position within that loop.
    float looped = t * loops;
    auto loop = static_cast<unsigned>(looped);
    if (loop > executedLoops_) {
      nextFrame_ = 0;
      executedLoops_ = loop;
    }
    t = std::fmod(looped, 1.0f);
  } else if (executedLoops_ + 1 < loops) {
    // A big last step jumped over loop starts: finish on the final frame.
    nextFrame_ = 0;
    executedLoops_ = loops - 1;
  }
  // Starts at the first frame not yet shown, so a frame is not set again on later updates. With
  // splits 0, 0.25 and 0.75 and t = 0.8 on the first update, the first two are passed over, the
  // third is shown and nextFrame_ becomes 3. At t = 1 every remaining split is due, so the last
  // frame ends up on the sprite.
  for (size_t i = nextFrame_; i < frames.size(); ++i) {
    if (splitTimes_[i] > t) break;
    nextFrame_ = i + 1;
    // Only the latest due frame matters when a step covers several.
    if (i + 1 < frames.size() && splitTimes_[i + 1] <= t) continue;
    sprite_->setDisplayFrame(frames[i].frame.get());
  }
}

Animate* Animate::clone() const { return create(animation_->clone()); }

// Delays travel with their frames: 1, 2, 3 becomes 3, 2, 1. The split times are worked out afresh
// by create().
Animate* Animate::reverse() const {
  const auto& frames = animation_->getFrames();
  Animation* r = Animation::create();
  for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
    r->addSpriteFrame(it->frame.get(), it->delayUnits);
  }
  r->setDelayPerUnit(animation_->getDelayPerUnit());
  r->setLoops(animation_->getLoops());
  r->setRestoreOriginalFrame(animation_->getRestoreOriginalFrame());
  return create(r);
}

// ---- AnimationCache ----

AnimationCache& AnimationCache::instance() {
  static AnimationCache* cache = new AnimationCache();  // lives to the end of the process
  return *cache;
}

AnimationCache::~AnimationCache() { removeAllAnimations(); }

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
  if (!ENGINE_ASSERT(animation, "AnimationCache: null animation")) return;
  // Retained before the old entry is released, so adding the same object again under its own name
  // cannot destroy it.
  animation->retain();
  auto it = animations_.find(name);
  if (it != animations_.end()) {
    it->second->release();
    it->second = animation;
  } else {
    animations_[name] = animation;
  }
}

void AnimationCache::removeAnimationByName(const std::string& name) {
  auto it = animations_.find(name);
  if (it == animations_.end()) return;
  it->second->release();
  animations_.erase(it);
}

void AnimationCache::removeAllAnimations() {
  for (auto& kv : animations_) kv.second->release();
  animations_.clear();
}

// The cache keeps its own reference and adds none for the caller, who must retain the result to
// hold it beyond its removal or replacement.
Animation* AnimationCache::animationByName(const std::string& name) const {
  auto it = animations_.find(name);
  if (it == animations_.end()) {
    ENGINE_LOGW("AnimationCache: no animation named '%s'", name.c_str());
    return nullptr;
  }
  return it->second;
}

// False means only that the file could not be read. Missing frames or an absent animations
// dictionary are logged, and the result is still true.
bool AnimationCache::addAnimationsWithFile(const std::string& plist) {
  PlistValue root = readPlistDictionaryFile(plist);
  if (root.isNull()) {
    ENGINE_LOGE("AnimationCache: cannot read animations file '%s'", plist.c_str());
    return false;
  }
  addAnimationsWithDictionary(root, plist);
  return true;
}

void AnimationCache::addAnimationsWithDictionary(const PlistValue& dict,
                                                 const std::string& nameForLog) {
  const char* src = nameForLog.empty() ? "<dictionary>" : nameForLog.c_str();
  const PlistValue& sheets = dict.getDict("properties").getArray("spritesheets");
  // Sheets come first, because the frame names below are looked up in the cache they fill.
  for (size_t i = 0; i < sheets.size(); ++i) {
    SpriteFrameCache::instance().addSpriteFramesWithFile(sheets.at(i).asString());
  }
  const PlistValue& anims = dict.getDict("animations");
  if (anims.empty()) {
    ENGINE_LOGW("AnimationCache: '%s' has no animations dictionary", src);
    return;
  }
  for (size_t i = 0; i < anims.size(); ++i) {
    const std::string& name = anims.keyAt(i);
    const PlistValue& a = anims.valueAt(i);
    const PlistValue& frames = a.getArray("frames");
    Animation* anim = Animation::create();
    bool byName = a.contains("delay");  // the older layout: names and one delay in seconds
    for (size_t k = 0; k < frames.size(); ++k) {
      const PlistValue& f = frames.at(k);
      // A frame is either a plain name, which lasts one unit, or a dictionary with its own name
      // and delayUnits.
      std::string frameName = f.isString() ? f.asString() : f.getString("spriteframe");
      SpriteFrame* sf = SpriteFrameCache::instance().findSpriteFrame(frameName);
      if (!sf) {
        ENGINE_LOGE("AnimationCache: '%s' animation '%s' names missing frame '%s'", src,
                    name.c_str(), frameName.c_str());
        // The animation is still built from the frames that were found, and is shorter by the
        // missing ones.
        continue;
      }
      anim->addSpriteFrame(sf, f.isString() ? 1.0f : f.getFloat("delayUnits", 1));
    }
    if (anim->getFrames().empty()) {
      ENGINE_LOGE("AnimationCache: '%s' animation '%s' has no usable frames", src, name.c_str());
      // Skipped before addAnimation(), so an animation already cached under this name stays in
      // use.
      continue;
    }
    anim->setDelayPerUnit(byName ? a.getFloat("delay") : a.getFloat("delayPerUnit"));
    // Raised to at least 1 while still signed; a loops value of -1 cast directly would become a
    // huge unsigned count.
    anim->setLoops(static_cast<unsigned>(std::max(1, a.getInt("loops", 1))));
    anim->setRestoreOriginalFrame(a.getBool("restoreOriginalFrame", false));
    addAnimation(anim, name);
  }
}

}  // namespace engine
