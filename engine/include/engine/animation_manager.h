// Timelines of a loaded node graph: named sequences of keyframes per node and
// property (position, scale, rotation, opacity, visibility, colour, sprite
// frame), each keyframe with its easing towards the next one. The manager of a
// graph runs one sequence at a time, calls a completion callback when it ends,
// then starts the sequence chained after it (if any).
//
// Time runs through a timer scheduled on the graph's root, so a sequence only
// advances while the root is in the running scene, pauses with the root, and
// stops for good when the root is cleaned up (removed with clean-up) or dies.
// Values are computed from the elapsed time, so the result does not depend on
// the frame rate.
//
// Lifetimes: the root node owns its manager (through its user object; see
// attachToRoot). The manager's pointer to the root is borrowed and cleared
// when the root lets go of it, so a manager kept past its root only does
// nothing. Animated nodes other than the root are retained by the manager.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace engine {

class Node;

enum class TimelineProperty { Position, Scale, Rotation, Opacity, Visible, Color, SpriteFrame };

// Name used in graph files ("position", "scale", ...); null for an unknown value.
const char* timelinePropertyName(TimelineProperty p);
bool timelinePropertyFromName(const std::string& name, TimelineProperty& out);

// One keyframe value; which fields count depends on the property:
// Position (x, y points), Scale (x, y), Rotation (x degrees), Opacity (x 0..255),
// Visible (x: 0 hidden, else shown), Color (x, y, z = r, g, b 0..255),
// SpriteFrame (frame: a sprite-frame name).
struct TimelineValue {
  float x = 0, y = 0, z = 0;
  std::string frame;
};

// The curve from a keyframe to the next one.
struct TimelineEasing {
  enum class Kind {
    Linear,
    Instant,
    EaseIn,
    EaseOut,
    EaseInOut,
    SineIn,
    SineOut,
    SineInOut,
    ExpoIn,
    ExpoOut,
    ExpoInOut,
    BackIn,
    BackOut,
    BackInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut
  };
  Kind kind = Kind::Linear;
  // Rate of EaseIn/Out/InOut (default 2), period of the elastic curves (default 0.3).
  float param = 0;

  // Eased progress for t in [0, 1]; Instant gives 0 until t reaches 1.
  float apply(float t) const;
  // Names as in graph files ("linear", "instant", "easeIn", "bounceOut", ...).
  static bool fromName(const std::string& name, TimelineEasing& out);
  static const char* name(Kind k);
};

struct TimelineKeyframe {
  float time = 0;  // seconds from the start of the sequence
  TimelineValue value;
  TimelineEasing easing;
};

// The keyframes of one property of one node, sorted by time.
struct TimelineTrack {
  Node* node = nullptr;
  TimelineProperty property = TimelineProperty::Position;
  std::vector<TimelineKeyframe> keys;
};

// A named point in a sequence at which the callback-keyframe handler is called.
struct TimelineCallback {
  float time = 0;
  std::string name;
};

struct TimelineSequence {
  std::string name;
  float duration = 0;  // seconds
  std::string next;    // sequence started when this one ends; empty for none
  std::vector<TimelineTrack> tracks;
  std::vector<TimelineCallback> callbacks;  // sorted by time
};

class AnimationManager : public Ref {
 public:
  // Autoreleased, with no root and no sequences.
  static AnimationManager* create();
  AnimationManager();
  ~AnimationManager() override;

  // Makes `root` the owner: the root's user object becomes a small link that
  // holds this manager, and forNode(root) finds it. Replacing the root's user
  // object later detaches the manager (it stops and forgets the root).
  void attachToRoot(Node* root);
  Node* getRootNode() const { return root_; }
  // The manager attached to `root`, or null.
  static AnimationManager* forNode(const Node* root);

  // ---- building (the node-graph reader) ----
  // Keyframes are sorted by time here. Nodes other than the root are retained.
  void addSequence(TimelineSequence seq);
  // The value a node's property had in the file; a sequence that does not
  // animate a property some other sequence animates puts it back to this.
  void setBaseValue(Node* node, TimelineProperty property, const TimelineValue& value);
  void setAutoPlaySequenceName(const std::string& name) { autoPlay_ = name; }
  const std::string& getAutoPlaySequenceName() const { return autoPlay_; }

  // ---- running ----
  // Starts a sequence from its beginning (the values at time 0 are applied at
  // once). False (logged) for an unknown name; whatever ran goes on then.
  bool runAnimationsForSequenceNamed(const std::string& name);
  // The same, first moving every property it touches from its current value to
  // the sequence's starting value in `tween` seconds.
  bool runAnimationsForSequenceNamedTweenDuration(const std::string& name, float tween);
  // Stops without calling the completion callback.
  void stopAnimations();
  // Empty when no sequence runs.
  const std::string& getRunningSequenceName() const;
  bool isRunning() const { return !getRunningSequenceName().empty(); }
  // Seconds into the running sequence (0 while tweening or stopped).
  float getRunningSequenceTime() const { return elapsed_; }

  // Called when a sequence reaches its end, after its last values are applied
  // and before a chained sequence starts. The callback may start another
  // sequence (which then replaces the chained one), clear itself, or remove
  // the graph from the scene.
  void setAnimationCompletedCallback(std::function<void()> cb) { completed_ = std::move(cb); }
  // Called with the name of each callback keyframe as its time is passed.
  void setCallbackKeyframeHandler(std::function<void(const std::string&)> h) {
    callbackHandler_ = std::move(h);
  }

  std::vector<std::string> getSequenceNames() const;
  bool hasSequence(const std::string& name) const { return findSequence(name) != nullptr; }
  // Seconds, or -1 for an unknown name.
  float getSequenceDuration(const std::string& name) const;
  const TimelineSequence* findSequence(const std::string& name) const;

  // Advances the running sequence (the root's timer calls this each frame).
  void update(float dt);

  // Value of a track at `time` (before the first keyframe: the first value;
  // after the last: the last).
  static TimelineValue valueAt(const TimelineTrack& track, float time);
  static TimelineValue currentValue(Node* node, TimelineProperty property);
  static void applyValue(Node* node, TimelineProperty property, const TimelineValue& v);

 private:
  struct BaseValue {
    Node* node;
    TimelineProperty property;
    TimelineValue value;
  };
  struct TweenEntry {
    Node* node;
    TimelineProperty property;
    TimelineValue from, to;
  };
  friend class AnimationRootLink;
  void detachRoot();
  void start(const TimelineSequence* seq, float tween);
  void applyAt(const TimelineSequence& seq, float time);
  void fireCallbacks(const TimelineSequence& seq, float from, float to);
  void ensureTicking();
  void stopTicking();
  void retainNode(Node* n);
  // Keeps a frame a keyframe names in the sprite-frame cache for as long as
  // this manager lives: screens drop the frames nobody holds as they come and
  // go, and a face or pose shown only by a timeline would vanish with them.
  void retainFrame(const std::string& name);

  Node* root_ = nullptr;  // borrowed; the root owns us
  std::vector<TimelineSequence> sequences_;
  std::vector<BaseValue> bases_;
  std::vector<Node*> retained_;
  std::vector<RefPtr<Ref>> retainedFrames_;
  std::string autoPlay_;

  int running_ = -1;  // index into sequences_
  float elapsed_ = 0;
  float tweenLeft_ = 0, tweenTotal_ = 0;
  std::vector<TweenEntry> tween_;
  float lastCallbackTime_ = -1;
  std::function<void()> completed_;
  std::function<void(const std::string&)> callbackHandler_;
};

}  // namespace engine
