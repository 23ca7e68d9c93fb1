// Frame animation: an Animation is a list of sprite frames, each shown for a
// number of delay units; the Animate action steps a sprite through them.
// AnimationCache keeps animations by name, filled by code or from a property
// list ("animations" dictionary: per name either "frames" = array of frame
// names with "delay" seconds each, or "frames" = array of dictionaries
// {spriteframe, delayUnits} with "delayPerUnit", "loops", "restoreOriginalFrame").
//
// Lifetimes: an Animation retains its frames; Animate retains its Animation
// and, while running with the restore flag, the frame it restores. The cache
// holds one reference to each animation; returned pointers are borrowed.
// create() functions return autoreleased objects.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/plist.h"
#include "engine/ref.h"
#include "engine/sprite_frame.h"

namespace engine {

class Sprite;

struct AnimationFrame {
  RefPtr<SpriteFrame> frame;
  float delayUnits = 1;
};

class Animation : public Ref {
 public:
  static Animation* create();
  // Each frame lasts one unit of `delayPerUnit` seconds. Null frames are skipped (logged).
  static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames,
                                           float delayPerUnit = 0, unsigned loops = 1);

  void addSpriteFrame(SpriteFrame* frame, float delayUnits = 1);
  // The whole picture of a file (through the TextureCache); false (logged) when unreadable.
  bool addSpriteFrameWithFileName(const std::string& file);
  const std::vector<AnimationFrame>& getFrames() const { return frames_; }

  float getDelayPerUnit() const { return delayPerUnit_; }
  void setDelayPerUnit(float d) { delayPerUnit_ = d > 0 ? d : 0; }
  // How many times Animate plays the frames (at least 1).
  unsigned getLoops() const { return loops_; }
  void setLoops(unsigned n) { loops_ = n > 0 ? n : 1; }
  // When set, Animate puts the sprite's frame from before the start back when it stops.
  bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }
  void setRestoreOriginalFrame(bool r) { restoreOriginalFrame_ = r; }

  float getTotalDelayUnits() const;
  // Seconds for one pass through the frames.
  float getDuration() const { return getTotalDelayUnits() * delayPerUnit_; }

  Animation* clone() const;  // autoreleased copy sharing the frames

 private:
  std::vector<AnimationFrame> frames_;
  float delayPerUnit_ = 0;
  unsigned loops_ = 1;
  bool restoreOriginalFrame_ = false;
};

// Changes a Sprite's frame over time; its duration is the animation's
// duration times its loops. A target that is not a Sprite is logged and left alone.
class Animate : public ActionInterval {
 public:
  // Null (logged) for a null animation.
  static Animate* create(Animation* animation);
  ~Animate() override;

  Animation* getAnimation() const { return animation_; }
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  Animate* clone() const override;
  // Plays the frames backwards.
  Animate* reverse() const override;

 private:
  Animation* animation_ = nullptr;        // retained
  SpriteFrame* originalFrame_ = nullptr;  // retained while running
  Sprite* sprite_ = nullptr;              // the target when it is a Sprite
  std::vector<float> splitTimes_;         // start of each frame, 0..1 of one loop
  size_t nextFrame_ = 0;
  unsigned executedLoops_ = 0;
};

class AnimationCache {
 public:
  static AnimationCache& instance();

  // Retains; replaces an animation under the same name.
  void addAnimation(Animation* animation, const std::string& name);
  void removeAnimationByName(const std::string& name);
  void removeAllAnimations();
  // Null, with one log line, when missing.
  Animation* animationByName(const std::string& name) const;
  size_t animationCount() const { return animations_.size(); }

  // Reads the "animations" dictionary of a property list (frames by name from
  // the SpriteFrameCache, which must hold them already; sheets listed under
  // properties/spritesheets are loaded first). A frame that is missing is
  // logged and skipped; an animation left without frames is not added.
  // False (logged) when the file cannot be read.
  bool addAnimationsWithFile(const std::string& plist);
  void addAnimationsWithDictionary(const PlistValue& dict, const std::string& nameForLog = "");

  AnimationCache(const AnimationCache&) = delete;
  AnimationCache& operator=(const AnimationCache&) = delete;

 private:
  AnimationCache() = default;
  ~AnimationCache();
  std::map<std::string, Animation*> animations_;  // each holds one reference
};

}  // namespace engine
