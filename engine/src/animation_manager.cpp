/*
 * Plays keyframed sequences on a node tree. Each sequence holds tracks (one property of one node),
 * timed callbacks and the name of a sequence to chain to. attachToRoot comes first: it hangs the
 * manager on the root and gives it a node to schedule its timer on. Sequences and base values are
 * then registered, and start() picks one. From then on the timer drives update(), which first runs
 * an optional blend, then samples each track through valueAt and writes the result with
 * applyValue. running_, elapsed_ and lastCallbackTime_ carry the playback position from frame to
 * frame, and handlers may change them while update() is running.
 */
#include "engine/animation_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/ease.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"

namespace engine {

namespace {
const char* const kTimerKey = "engine.animationManager";
// Sequence ends handled in one frame; stops a chain of zero-length sequences
// that lead back to each other from spinning forever.
constexpr int kMaxEndsPerUpdate = 16;

// t is not clamped, so an easing result outside 0..1 extrapolates past a or b.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Clamps and rounds to 0..255: 127.5 becomes 128, 300 becomes 255. The negated test also sends NaN
// to 0, so the cast never sees a value out of range.
uint8_t toByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(std::lround(v));
}
}  // namespace

// The root's user object: holds the manager, and tells it when the root lets
// go (root destroyed or user object replaced).
class AnimationRootLink : public Ref {
 public:
  explicit AnimationRootLink(AnimationManager* m) : manager_(m) {}
  // manager_ is still held while this body runs, so the manager outlives detachRoot() and can only
  // be freed afterwards, when the member itself is destroyed.
  ~AnimationRootLink() override {
    if (manager_) manager_->detachRoot();
  }
  // Keeps the manager alive for as long as the root holds this link. attachToRoot empties it to
  // make the destructor do nothing.
  RefPtr<AnimationManager> manager_;
};

// ---- names and easing ----

const char* timelinePropertyName(TimelineProperty p) {
  switch (p) {
    case TimelineProperty::Position:
      return "position";
    case TimelineProperty::Scale:
      return "scale";
    case TimelineProperty::Rotation:
      return "rotation";
    case TimelineProperty::Opacity:
      return "opacity";
    case TimelineProperty::Visible:
      return "visible";
    case TimelineProperty::Color:
      return "color";
    case TimelineProperty::SpriteFrame:
      return "spriteFrame";
  }
  return nullptr;
}

// Compares against timelinePropertyName, so the two directions cannot disagree on spelling. out is
// left untouched when the name is unknown.
bool timelinePropertyFromName(const std::string& name, TimelineProperty& out) {
  // A new property must be added here as well as in the switch above, or its name will not be
  // recognised.
  static const TimelineProperty all[] = {TimelineProperty::Position,   TimelineProperty::Scale,
                                         TimelineProperty::Rotation,   TimelineProperty::Opacity,
                                         TimelineProperty::Visible,    TimelineProperty::Color,
                                         TimelineProperty::SpriteFrame};
  for (TimelineProperty p : all) {
    if (name == timelinePropertyName(p)) {
      out = p;
      return true;
    }
  }
  return false;
}

namespace {
struct EasingName {
  TimelineEasing::Kind kind;
  const char* name;
};
// Serves both fromName and name. A kind without a row here cannot be read by name and is reported
// as "linear".
const EasingName kEasingNames[] = {
    {TimelineEasing::Kind::Linear, "linear"},
    {TimelineEasing::Kind::Instant, "instant"},
    {TimelineEasing::Kind::EaseIn, "easeIn"},
    {TimelineEasing::Kind::EaseOut, "easeOut"},
    {TimelineEasing::Kind::EaseInOut, "easeInOut"},
    {TimelineEasing::Kind::SineIn, "sineIn"},
    {TimelineEasing::Kind::SineOut, "sineOut"},
    {TimelineEasing::Kind::SineInOut, "sineInOut"},
    {TimelineEasing::Kind::ExpoIn, "expoIn"},
    {TimelineEasing::Kind::ExpoOut, "expoOut"},
    {TimelineEasing::Kind::ExpoInOut, "expoInOut"},
    {TimelineEasing::Kind::BackIn, "backIn"},
    {TimelineEasing::Kind::BackOut, "backOut"},
    {TimelineEasing::Kind::BackInOut, "backInOut"},
    {TimelineEasing::Kind::BounceIn, "bounceIn"},
    {TimelineEasing::Kind::BounceOut, "bounceOut"},
    {TimelineEasing::Kind::BounceInOut, "bounceInOut"},
    {TimelineEasing::Kind::ElasticIn, "elasticIn"},
    {TimelineEasing::Kind::ElasticOut, "elasticOut"},
    {TimelineEasing::Kind::ElasticInOut, "elasticInOut"},
};
}  // namespace

// Sets only the kind; param keeps whatever value out already had. On an unknown name out is not
// changed at all.
bool TimelineEasing::fromName(const std::string& name, TimelineEasing& out) {
  for (const auto& e : kEasingNames) {
    if (name == e.name) {
      out.kind = e.kind;
      return true;
    }
  }
  return false;
}

const char* TimelineEasing::name(Kind k) {
  for (const auto& e : kEasingNames)
    if (e.kind == k) return e.name;
  return "linear";
}

// Turns the linear progress of a segment into eased progress. Input is clamped to 0..1 first, and
// NaN counts as 0 because the test is negated.
float TimelineEasing::apply(float t) const {
  if (!(t > 0)) t = 0;
  if (t > 1) t = 1;
  // Out-of-range parameters from a file fall back to the defaults rather
  // than producing NaNs.
  float rate = (param > 0 && param <= 100) ? param : 2.0f;
  // param has two meanings, each with its own range: an exponent-like rate for the Ease kinds and
  // a period for the Elastic kinds. A param of 20 is accepted as a rate but gives the default
  // period of 0.3.
  float period = (param > 0 && param <= 10) ? param : 0.3f;
  switch (kind) {
    case Kind::Linear:
      return t;
    case Kind::Instant:
      return t >= 1 ? 1.0f : 0.0f;
    case Kind::EaseIn:
      return easing::quadIn(t, rate);
    case Kind::EaseOut:
      return easing::quadOut(t, rate);
    case Kind::EaseInOut:
      return easing::inOut(t, rate);
    case Kind::SineIn:
      return easing::sineIn(t);
    case Kind::SineOut:
      return easing::sineOut(t);
    case Kind::SineInOut:
      return easing::sineInOut(t);
    case Kind::ExpoIn:
      return easing::expoIn(t);
    case Kind::ExpoOut:
      return easing::expoOut(t);
    case Kind::ExpoInOut:
      return easing::expoInOut(t);
    case Kind::BackIn:
      return easing::backIn(t);
    case Kind::BackOut:
      return easing::backOut(t);
    case Kind::BackInOut:
      return easing::backInOut(t);
    case Kind::BounceIn:
      return easing::bounceIn(t);
    case Kind::BounceOut:
      return easing::bounceOut(t);
    case Kind::BounceInOut:
      return easing::bounceInOut(t);
    case Kind::ElasticIn:
      return easing::elasticIn(t, period);
    case Kind::ElasticOut:
      return easing::elasticOut(t, period);
    case Kind::ElasticInOut:
      return easing::elasticInOut(t, period);
  }
  return t;
}

// ---- values ----

namespace {
// Properties that cannot be blended: there is nothing between two frames or between shown and
// hidden.
bool isStep(TimelineProperty p) {
  return p == TimelineProperty::Visible || p == TimelineProperty::SpriteFrame;
}

TimelineValue mix(TimelineProperty p, const TimelineValue& a, const TimelineValue& b, float t) {
  // A step keeps the old value until the eased progress reaches 1. This is also the one path that
  // carries the frame name across; the blend below fills only x, y and z.
  if (isStep(p)) return t >= 1 ? b : a;
  TimelineValue v;
  v.x = lerp(a.x, b.x, t);
  v.y = lerp(a.y, b.y, t);
  v.z = lerp(a.z, b.z, t);
  return v;
}
}  // namespace

// Samples a track at a time, holding the first value before the first key and the last value after
// the last key. The keys must be sorted by time, which addSequence sees to. With linear keys of x
// 10 at 1 s and x 30 at 3 s, time 1.5 gives t = 0.5 / 2 = 0.25 and x = 15.
TimelineValue AnimationManager::valueAt(const TimelineTrack& track, float time) {
  const auto& k = track.keys;
  if (k.empty()) return {};
  if (time <= k.front().time) return k.front().value;
  if (time >= k.back().time) return k.back().value;
  // First keyframe later than `time`; the segment starts one before it.
  auto it = std::upper_bound(k.begin(), k.end(), time,
                             [](float t, const TimelineKeyframe& kf) { return t < kf.time; });
  // The two early returns guarantee that a later key exists and that it is not the first, so both
  // it and it - 1 are valid. Between inner keys that share a time, the last of them starts the
  // next segment.
  const TimelineKeyframe& b = *it;
  const TimelineKeyframe& a = *(it - 1);
  float span = b.time - a.time;
  float t = span > 0 ? (time - a.time) / span : 1.0f;
  // The easing belongs to the key that opens the segment, so the easing of the last key has no
  // effect.
  return mix(track.property, a.value, b.value, a.easing.apply(t));
}

// Reads the starting point of a blend from the node. For a sprite frame the result has an empty
// name, which applyValue ignores, so the picture stays as it is until the blend reaches its end.
TimelineValue AnimationManager::currentValue(Node* node, TimelineProperty property) {
  TimelineValue v;
  switch (property) {
    case TimelineProperty::Position:
      v.x = node->getPositionX();
      v.y = node->getPositionY();
      break;
    case TimelineProperty::Scale:
      v.x = node->getScaleX();
      v.y = node->getScaleY();
      break;
    case TimelineProperty::Rotation:
      v.x = node->getRotation();
      break;
    case TimelineProperty::Opacity:
      v.x = node->getOpacity();
      break;
    case TimelineProperty::Visible:
      v.x = node->isVisible() ? 1.0f : 0.0f;
      break;
    case TimelineProperty::Color:
      v.x = node->getColor().r;
      v.y = node->getColor().g;
      v.z = node->getColor().b;
      break;
    case TimelineProperty::SpriteFrame:
      break;  // frames have no name to read back
  }
  return v;
}

// The inverse of currentValue. Opacity and colour go through toByte, since easing can push them
// outside 0..255. A frame name is ignored when it is empty or the node is not a Sprite.
void AnimationManager::applyValue(Node* node, TimelineProperty property, const TimelineValue& v) {
  switch (property) {
    case TimelineProperty::Position:
      node->setPosition(v.x, v.y);
      break;
    case TimelineProperty::Scale:
      node->setScale(v.x, v.y);
      break;
    case TimelineProperty::Rotation:
      node->setRotation(v.x);
      break;
    case TimelineProperty::Opacity:
      node->setOpacity(toByte(v.x));
      break;
    case TimelineProperty::Visible:
      node->setVisible(v.x != 0);
      break;
    case TimelineProperty::Color:
      node->setColor(Color3B(toByte(v.x), toByte(v.y), toByte(v.z)));
      break;
    case TimelineProperty::SpriteFrame: {
      if (v.frame.empty()) break;
      auto* sprite = dynamic_cast<Sprite*>(node);
      if (!sprite) break;
      SpriteFrame* f = SpriteFrameCache::instance().findSpriteFrame(v.frame);
      if (!f) {
        ENGINE_LOGW("timeline: sprite frame '%s' not found", v.frame.c_str());
        break;
      }
      // Tracks are applied on every tick, so the frame is set only when it really changes.
      if (!sprite->isFrameDisplayed(f)) sprite->setDisplayFrame(f);
      break;
    }
  }
}

// ---- the manager ----

AnimationManager* AnimationManager::create() {
  auto* m = new AnimationManager();
  m->autorelease();
  return m;
}

AnimationManager::AnimationManager() = default;

// Gives back the one reference that retainNode took for each node. The timer goes first because
// its lambda holds a bare pointer to this manager.
AnimationManager::~AnimationManager() {
  stopTicking();
  for (Node* n : retained_) n->release();
}

// Moves the manager to another root, or to none when root is null. The old root's timer has to be
// removed while root_ still points to it, since stopTicking works through root_.
void AnimationManager::attachToRoot(Node* root) {
  if (root_ == root) return;
  if (root_) {
    stopTicking();
    Node* old = root_;
    root_ = nullptr;
    // Dropping the old link would call detachRoot(); it is already done.
    auto* link = dynamic_cast<AnimationRootLink*>(old->getUserObject());
    if (link && link->manager_.get() == this) {
      link->manager_ = RefPtr<AnimationManager>();
    }
  }
  root_ = root;
  if (!root) return;
  auto* link = new AnimationRootLink(this);
  root->setUserObject(link);
  // Gives up the reference from new, leaving the link to the root, so that it dies when the root
  // lets go of it.
  link->release();
}

// A root whose user object is of some other type yields null, as does a root without one.
AnimationManager* AnimationManager::forNode(const Node* root) {
  if (!root) return nullptr;
  auto* link = dynamic_cast<AnimationRootLink*>(root->getUserObject());
  return link ? link->manager_.get() : nullptr;
}

// Reached from the link's destructor. stopTicking needs root_, so the pointer is cleared last.
void AnimationManager::detachRoot() {
  stopTicking();
  running_ = -1;
  root_ = nullptr;
}

// Holds a reference to a frame that a keyframe or base value names, once per frame object however
// many keys use it.
void AnimationManager::retainFrame(const std::string& name) {
  if (name.empty()) return;
  SpriteFrame* f = SpriteFrameCache::instance().findSpriteFrame(name);
  if (!f) return;  // reported when the keyframe is applied
  for (const RefPtr<Ref>& held : retainedFrames_)
    if (held.get() == f) return;
  retainedFrames_.emplace_back(f);
}

// Takes one reference per node, matching the single release in the destructor. The root is left
// out because it already owns this manager through its link, and retaining it would close a
// reference cycle. For that test to work, the root must be attached before its own tracks are
// added.
void AnimationManager::retainNode(Node* n) {
  if (!n || n == root_) return;
  if (std::find(retained_.begin(), retained_.end(), n) != retained_.end()) return;
  n->retain();
  retained_.push_back(n);
}

// Takes the sequence by value so it can sort it and move it into place. The sort is stable, so
// keys or callbacks with equal times keep the order they were given in. valueAt depends on sorted
// keys, and fireCallbacks reports names in this order.
void AnimationManager::addSequence(TimelineSequence seq) {
  for (auto& tr : seq.tracks) {
    std::stable_sort(
        tr.keys.begin(), tr.keys.end(),
        [](const TimelineKeyframe& a, const TimelineKeyframe& b) { return a.time < b.time; });
    retainNode(tr.node);
    if (tr.property == TimelineProperty::SpriteFrame)
      for (const TimelineKeyframe& k : tr.keys) retainFrame(k.value.frame);
  }
  std::stable_sort(
      seq.callbacks.begin(), seq.callbacks.end(),
      [](const TimelineCallback& a, const TimelineCallback& b) { return a.time < b.time; });
  for (auto& s : sequences_) {
    // A sequence with a known name is replaced in its slot, and a new one goes to the end, so the
    // index in running_ still refers to the same name. Pointers from findSequence do not survive
    // an append that reallocates.
    if (s.name == seq.name) {
      s = std::move(seq);
      return;
    }
  }
  sequences_.push_back(std::move(seq));
}

// Records the value a property returns to when a sequence starts that has no track for it. There
// is one entry per node and property, a later call overwrites the earlier value, and nothing
// reaches the node until start().
void AnimationManager::setBaseValue(Node* node, TimelineProperty property,
                                    const TimelineValue& value) {
  if (!node) return;
  retainNode(node);
  if (property == TimelineProperty::SpriteFrame) retainFrame(value.frame);
  for (auto& b : bases_) {
    if (b.node == node && b.property == property) {
      b.value = value;
      return;
    }
  }
  bases_.push_back({node, property, value});
}

const TimelineSequence* AnimationManager::findSequence(const std::string& name) const {
  for (const auto& s : sequences_)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<std::string> AnimationManager::getSequenceNames() const {
  std::vector<std::string> names;
  for (const auto& s : sequences_) names.push_back(s.name);
  return names;
}

// Returns -1 for an unknown name, which stays distinct from a valid duration of 0.
float AnimationManager::getSequenceDuration(const std::string& name) const {
  const TimelineSequence* s = findSequence(name);
  return s ? s->duration : -1.0f;
}

const std::string& AnimationManager::getRunningSequenceName() const {
  // The function returns a reference, so the empty answer needs storage that outlives the call.
  static const std::string none;
  if (running_ < 0 || !root_) return none;
  // Cleaning the root up removed our timer: nothing runs any more.
  if (!root_->isScheduled(kTimerKey)) return none;
  return sequences_[running_].name;
}

bool AnimationManager::runAnimationsForSequenceNamed(const std::string& name) {
  return runAnimationsForSequenceNamedTweenDuration(name, 0);
}

// tween is the blend time in seconds. An unknown name returns false before anything is touched, so
// a sequence already running goes on.
bool AnimationManager::runAnimationsForSequenceNamedTweenDuration(const std::string& name,
                                                                  float tween) {
  const TimelineSequence* seq = findSequence(name);
  if (!seq) {
    ENGINE_LOGW("AnimationManager: no sequence named '%s'", name.c_str());
    return false;
  }
  start(seq, tween);
  return true;
}

// Nodes stay at the values they have now, and the completion callback is not called.
void AnimationManager::stopAnimations() {
  running_ = -1;
  tween_.clear();
  tweenLeft_ = 0;
  elapsed_ = 0;
  stopTicking();
}

// seq must point into sequences_, as its index is found by pointer subtraction. Properties with a
// track take their value at time 0 and the others return to their base value, so a fade from the
// previous sequence does not linger in one that never mentions opacity.
void AnimationManager::start(const TimelineSequence* seq, float tween) {
  running_ = static_cast<int>(seq - sequences_.data());
  elapsed_ = 0;
  // Below zero so that a callback at time 0 falls inside the first range, which excludes its lower
  // end.
  lastCallbackTime_ = -1;
  tween_.clear();
  tweenLeft_ = tweenTotal_ = 0;
  // NaN fails the first test and infinity the second; both start without a blend. With a blend
  // nothing is written here: only the from and to values are recorded, and update() moves the
  // nodes.
  if (tween > 0 && std::isfinite(tween)) {
    // Everything the sequence sets at time 0, reached from where it is now.
    for (const auto& tr : seq->tracks) {
      if (!tr.node || tr.keys.empty()) continue;
      tween_.push_back({tr.node, tr.property, currentValue(tr.node, tr.property), valueAt(tr, 0)});
    }
    for (const auto& b : bases_) {
      bool animated = false;
      for (const auto& tr : seq->tracks)
        animated = animated || (tr.node == b.node && tr.property == b.property);
      if (!animated)
        tween_.push_back({b.node, b.property, currentValue(b.node, b.property), b.value});
    }
    tweenLeft_ = tweenTotal_ = tween;
  } else {
    for (const auto& b : bases_) {
      bool animated = false;
      for (const auto& tr : seq->tracks)
        animated = animated || (tr.node == b.node && tr.property == b.property);
      if (!animated) applyValue(b.node, b.property, b.value);
    }
    applyAt(*seq, 0);
  }
  ensureTicking();
}

void AnimationManager::applyAt(const TimelineSequence& seq, float time) {
  for (const auto& tr : seq.tracks) {
    if (!tr.node || tr.keys.empty()) continue;
    applyValue(tr.node, tr.property, valueAt(tr, time));
  }
}

// Fires the callbacks in the range from (excluded) to to (included), so consecutive frames neither
// repeat nor skip one. After 0.2 to 0.4, a callback at 0.4 has fired and is left out of the next
// range.
void AnimationManager::fireCallbacks(const TimelineSequence& seq, float from, float to) {
  if (!callbackHandler_) return;
  // Names are copied before any is reported, because a handler may add or replace sequences.
  std::vector<std::string> due;
  for (const auto& c : seq.callbacks)
    if (c.time > from && c.time <= to) due.push_back(c.name);
  for (const auto& name : due) {
    // Read anew for each name and held by copy: a handler can replace or clear itself while it
    // runs.
    auto handler = callbackHandler_;
    if (handler) handler(name);
  }
}

void AnimationManager::ensureTicking() {
  if (!root_) return;
  if (root_->isScheduled(kTimerKey)) return;
  // The lambda keeps no reference to the manager, so the timer must be gone before the manager is;
  // the destructor and detachRoot both remove it.
  root_->schedule(
      kTimerKey, [this](float dt) { update(dt); }, 0);
}

void AnimationManager::stopTicking() {
  if (root_) root_->unschedule(kTimerKey);
}

// Advances playback by one tick: first the blend, then the running sequence and any it chains to.
// A dt that is zero, negative or NaN is ignored.
void AnimationManager::update(float dt) {
  if (running_ < 0 || !root_) return;
  if (!(dt > 0)) return;
  // A callback may drop the last reference to the graph (and so to us).
  RefPtr<AnimationManager> keep(this);

  if (tweenLeft_ > 0) {
    tweenLeft_ -= dt;
    // With a blend of 0.5 s and 0.3 s left, t = 1 - 0.3 / 0.5 = 0.4. The last step uses exactly 1
    // so that step properties switch too.
    float t = tweenLeft_ > 0 ? 1 - tweenLeft_ / tweenTotal_ : 1.0f;
    for (const auto& e : tween_) applyValue(e.node, e.property, mix(e.property, e.from, e.to, t));
    if (tweenLeft_ > 0) return;
    // Time beyond the end of the blend goes to the sequence: 0.1 s left and a tick of 0.25 s leave
    // 0.15 s to play.
    dt = -tweenLeft_;
    tweenLeft_ = 0;
    tween_.clear();
    applyAt(sequences_[running_], 0);
  }

  // Each pass plays one sequence up to its end or to the end of the tick. With duration 1, elapsed
  // 0.9 and a tick of 0.25, over is 0.15, and the chained sequence gets that much in the next
  // pass. If the limit is reached, the remaining time is dropped.
  for (int ends = 0; ends < kMaxEndsPerUpdate; ++ends) {
    const TimelineSequence& seq = sequences_[running_];
    elapsed_ += dt;
    if (elapsed_ < seq.duration) {
      applyAt(seq, elapsed_);
      fireCallbacks(seq, lastCallbackTime_, elapsed_);
      lastCallbackTime_ = elapsed_;
      return;
    }
    // The sequence ends in this frame: its last values, its remaining
    // callbacks, the completion callback, then the chained sequence with the
    // time left over so that loops keep their pace whatever the frame rate.
    float over = elapsed_ - seq.duration;
    applyAt(seq, seq.duration);
    int index = running_;
    // The small margin lets a callback placed right at the end fire despite float rounding.
    fireCallbacks(seq, lastCallbackTime_, seq.duration + 1e-6f);
    // A handler that detached the root, stopped playback or started a different sequence has taken
    // over, so this ending is abandoned.
    if (!root_ || running_ != index) return;
    std::string next = seq.next;
    bool zeroLength = seq.duration <= 0;
    // Cleared before the completion callback runs, so that a value of 0 or more afterwards can
    // only mean the callback started a sequence.
    running_ = -1;
    elapsed_ = 0;
    auto cb = completed_;
    if (cb) cb();
    if (!root_ || running_ >= 0) return;  // gone, or the callback started something
    const TimelineSequence* n = next.empty() ? nullptr : findSequence(next);
    if (!n) {
      stopTicking();
      return;
    }
    start(n, 0);
    // A zero-length sequence takes the rest of the frame only once.
    if (zeroLength && n->duration <= 0) return;
    dt = over;
    if (!(dt > 0)) return;
  }
}

}  // namespace engine
