/*
 * Keeps an endless chain of showcase scenes going. startDemo() stores the options, clears the
 * counters and runs the first scene; each scene carries a one-shot timer that builds its successor
 * and hands it to the director inside a transition. Taps land in a layer that tests a list of
 * sprites filled in while the scene is built, and dialogs and toasts leave through the Java
 * bridge. Options and counters are file-wide state used while building, so startDemo() has to come
 * first.
 */
#include "demo_scene.h"

#include <cmath>
#include <cstdio>

#include "demo_art.h"
#include "engine/action.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/ease.h"
#include "engine/java_bridge.h"
#include "engine/label.h"
#include "engine/layer.h"
#include "engine/particle_system.h"
#include "engine/progress_timer.h"
#include "engine/sprite.h"
#include "java_host.h"

namespace demo {

using namespace engine;

namespace {

DemoOptions gOptions;
DemoStats gStats;

// The scene index picks the entry, wrapping round. The length is even, like the alternation of the
// two scenes, so an entry keeps leaving the same kind: Fade leaves indexes 0, 12 and 24, all jewel
// scenes.
const TransitionType kCycle[] = {
    TransitionType::Fade,    TransitionType::CrossFade,    TransitionType::SlideInR,
    TransitionType::FlipX,   TransitionType::TurnOffTiles, TransitionType::RotoZoom,
    TransitionType::FadeTR,  TransitionType::ZoomFlipY,    TransitionType::SplitCols,
    TransitionType::MoveInT, TransitionType::JumpZoom,     TransitionType::FadeUp,
};
constexpr int kCycleLength = sizeof(kCycle) / sizeof(kCycle[0]);

// An empty result means silence; playPop() relies on it to skip the call.
std::string sound(const char* name) {
  return gOptions.soundFolder.empty() ? std::string() : gOptions.soundFolder + "/" + name;
}

void playPop() {
  std::string s = sound("pop.wav");
  if (!s.empty()) AudioEngine::instance().playEffect(s, false);
}

// Does nothing without a bridge or when the method is not found, so the scenes do not depend on
// either.
void toast(const std::string& text) {
  if (JavaBridge* b = JavaBridge::current()) {
    if (b->findStaticMethod(BORRELS_JNI_CLASS, BORRELS_JNI_SHORTTEXT, BORRELS_JNI_SHORTTEXT_SIG))
      b->callStaticVoidMethod(BORRELS_JNI_CLASS, BORRELS_JNI_SHORTTEXT, BORRELS_JNI_SHORTTEXT_SIG,
                              {text});
  }
}

// Gives the caller no answer: that reaches the host's listener, which tells the leave dialog apart
// by its title.
void dialog(const std::string& title, const std::string& message, const std::string& yes,
            const std::string& no) {
  if (JavaBridge* b = JavaBridge::current()) {
    if (b->findStaticMethod(BORRELS_JNI_CLASS, BORRELS_JNI_SHOWSYSDIALOG,
                            BORRELS_JNI_SHOWSYSDIALOG_SIG))
      b->callStaticVoidMethod(BORRELS_JNI_CLASS, BORRELS_JNI_SHOWSYSDIALOG,
                              BORRELS_JNI_SHOWSYSDIALOG_SIG, {title, message, yes, no});
  }
}

// A full-screen vertical gradient.
class Gradient : public Node {
 public:
  static Gradient* create(Color4B top, Color4B bottom) {
    auto* g = new Gradient();
    g->top_ = top;
    g->bottom_ = bottom;
    g->setContentSize(Director::instance().getWinSize());
    g->autorelease();
    return g;
  }
  void draw(Renderer& r, const AffineTransform& w) override {
    const Size& s = getContentSize();
    Vertex a{w.apply({0, 0}), {}, bottom_}, b{w.apply({s.width, 0}), {}, bottom_};
    Vertex c{w.apply({s.width, s.height}), {}, top_}, d{w.apply({0, s.height}), {}, top_};
    Vertex v[6] = {a, b, c, a, c, d};
    r.drawTriangles(nullptr, v, 6, BlendMode::Alpha);
  }

 private:
  Color4B top_, bottom_;
};

Label* label(const std::string& text, float size, Vec2 pos, bool bold = false,
             Color3B colour = Color3B(255, 255, 255)) {
  Label* l = Label::create(text, bold ? kDefaultBoldFontFile : kDefaultFontFile, size);
  l->setPosition(pos);
  l->setColor(colour);
  return l;
}

// Declared ahead of its body because scheduleNext() and makeShowcase() lead to each other.
Scene* makeShowcase(int index, const char* arrivedBy);

// Schedules the next scene on `root`.
void scheduleNext(Node* root, int index) {
  root->scheduleOnce(
      "demo-next",
      [index](float) {
        // With index 13 this is kCycle[1], CrossFade, and the scene with index 14 is built. The
        // name goes into the new scene's subtitle as well as the stats.
        TransitionType t = kCycle[index % kCycleLength];
        Scene* next = makeShowcase(index + 1, transitionName(t));
        gStats.transitions++;
        gStats.transitionNames.push_back(transitionName(t));
        Director::instance().replaceScene(
            TransitionScene::create(t, gOptions.transitionSeconds, next));
      },
      gOptions.sceneSeconds);
}

// The touch and back-key layer over a showcase.
class InputLayer : public Layer {
 public:
  static InputLayer* create() {
    auto* l = new InputLayer();
    l->setTouchEnabled(true);
    l->setKeypadEnabled(true);
    l->autorelease();
    return l;
  }
  std::vector<Node*> targets;  // borrowed; children of the same scene

  // The button is tested first, then the targets in the order they were added; the first hit takes
  // the tap. Returns false when nothing was hit.
  bool onTouchBegan(Touch* t) override {
    Vec2 p = t->getLocation();
    // Half of the 180 x 60 panel that addDialogButton() draws; the two must change together.
    if (std::fabs(p.x - kDialogButtonX) < 90 && std::fabs(p.y - kDialogButtonY) < 30) {
      dialog("Borrels", "The host draws this dialog. Which button will it be?", "Positive",
             "Negative");
      return true;
    }
    for (Node* n : targets) {
      // 48 is half a jewel's 96-pixel picture, so the circle follows the scale: 1.6 gives 76.8.
      // Positions are compared as they stand, so a target must be a direct child of the scene.
      if (n->getPosition().distance(p) < 48 * std::fabs(n->getScaleX())) {
        gStats.taps++;
        n->runAction(Sequence::createTwo(EaseOut::create(ScaleTo::create(0.08f, 1.5f), 2),
                                         EaseBounceOut::create(ScaleTo::create(0.4f, 1.0f))));
        playPop();
        toast("Pop! (" + std::to_string(gStats.taps) + ")");
        return true;
      }
    }
    return false;
  }
  void keyBackClicked() override { askToLeave(); }
};

// Only the picture: InputLayer catches the taps on it. The panel is placed by its lower left
// corner, hence the half-size offsets.
void addDialogButton(Node* root) {
  auto* b = LayerColor::create(Color4B(255, 255, 255, 40), 180, 60);
  b->setPosition(kDialogButtonX - 90, kDialogButtonY - 30);
  root->addChild(b, 5);
  root->addChild(label("Dialog", 26, Vec2(kDialogButtonX, kDialogButtonY)), 6);
}

void addFooter(Node* root) {
  Label* frame = label("", 20, Vec2(20, 20), false, Color3B(200, 210, 230));
  frame->setAnchorPoint(Vec2(0, 0));
  root->addChild(frame, 6);
  frame->schedule("demo-frame", [frame](float) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "frame %llu  |  tap a jewel  |  Esc: back",
                  static_cast<unsigned long long>(Director::instance().getTotalFrames()));
    frame->setString(buf);
  });
}

Scene* jewelScene(int index, const char* arrivedBy) {
  Scene* scene = Scene::create();
  scene->addChild(Gradient::create(Color4B(24, 30, 70, 255), Color4B(70, 24, 80, 255)));
  scene->addChild(label("Borrels", 78, Vec2(320, 878), true, Color3B(255, 226, 120)));
  char sub[128];
  std::snprintf(sub, sizeof sub, "engine demo  -  scene %d  -  %s", index + 1, arrivedBy);
  scene->addChild(label(sub, 24, Vec2(320, 816), false, Color3B(210, 215, 255)));

  // Made early so each jewel can be listed as it is built, but added near the end; until
  // addChild() it is only autoreleased.
  auto* input = InputLayer::create();
  // Bouncing row: each lands with a pop; the first one is heard.
  for (int i = 0; i < 6; ++i) {
    Sprite* j = Sprite::createWithTexture(jewelTexture(i));
    j->setPosition(95 + i * 90, 660);
    j->setScale(0.85f);
    auto* up = EaseSineOut::create(MoveBy::create(0.32f, Vec2(0, 70)));
    auto* down = EaseBounceOut::create(MoveBy::create(0.5f, Vec2(0, -70)));
    // Delay and final rest add up to 0.6 s for each jewel, so every loop lasts 1.42 s and the wave
    // keeps its shape. The sixth jewel waits 0.6 s and rests 0; a seventh would need a negative
    // rest.
    std::vector<FiniteTimeAction*> steps = {DelayTime::create(0.12f * i), up, down};
    if (i == 0) steps.push_back(CallFunc::create(playPop));
    steps.push_back(DelayTime::create(0.6f - 0.12f * i));
    j->runAction(RepeatForever::create(Sequence::create(steps)));
    scene->addChild(j, 2);
    input->targets.push_back(j);
  }
  // Rotating, fading, tinting.
  Sprite* big = Sprite::createWithTexture(jewelTexture(3));
  big->setPosition(320, 480);
  big->setScale(1.6f);
  big->runAction(RepeatForever::create(RotateBy::create(4, 360)));
  big->runAction(
      RepeatForever::create(Sequence::createTwo(EaseSineInOut::create(ScaleTo::create(1, 1.9f)),
                                                EaseSineInOut::create(ScaleTo::create(1, 1.5f)))));
  Sprite* fade = Sprite::createWithTexture(jewelTexture(4));
  fade->setPosition(120, 480);
  fade->runAction(
      RepeatForever::create(Sequence::createTwo(FadeOut::create(1.2f), FadeIn::create(1.2f))));
  Sprite* tint = Sprite::createWithTexture(jewelTexture(0));
  tint->setPosition(520, 480);
  tint->runAction(RepeatForever::create(Sequence::create(
      {TintTo::create(0.8f, Color3B(90, 255, 120)), TintTo::create(0.8f, Color3B(120, 160, 255)),
       TintTo::create(0.8f, Color3B(255, 255, 255))})));
  for (Sprite* s : {big, fade, tint}) {
    scene->addChild(s, 2);
    input->targets.push_back(s);
  }
  // An arrow that turns round (mirrored) at each end.
  Sprite* arrow = Sprite::createWithTexture(arrowTexture());
  arrow->setPosition(110, 380);
  arrow->setScale(0.6f);
  // The end points and the flip values are absolute, so a round ends as it began, at x = 110 and
  // unmirrored, and nothing drifts.
  arrow->runAction(RepeatForever::create(Sequence::create(
      {EaseSineInOut::create(MoveTo::create(1.6f, Vec2(530, 380))),
       CallFuncN::create([](Node* n) { static_cast<Sprite*>(n)->setFlipX(true); }),
       EaseSineInOut::create(MoveTo::create(1.6f, Vec2(110, 380))),
       CallFuncN::create([](Node* n) { static_cast<Sprite*>(n)->setFlipX(false); })})));
  scene->addChild(arrow, 2);

  // A loading bar and a radial timer.
  Sprite* back = Sprite::createWithTexture(barTexture());
  back->setColor(Color3B(50, 50, 70));
  back->setPosition(260, 290);
  scene->addChild(back, 1);
  ProgressTimer* bar = ProgressTimer::create(Sprite::createWithTexture(barTexture()));
  bar->setType(ProgressTimer::Type::Bar);
  // Anchors the fill at the left edge; the change rate below lets only the width follow, so 25%
  // shows the first 100 of 400 pixels.
  bar->setMidpoint(Vec2(0, 0.5f));
  bar->setBarChangeRate(Vec2(1, 0));
  bar->setPosition(260, 290);
  bar->runAction(RepeatForever::create(
      Sequence::createTwo(ProgressFromTo::create(2.6f, 0, 100), DelayTime::create(0.5f))));
  scene->addChild(bar, 2);
  Label* pct = label("", 22, Vec2(260, 250), false, Color3B(220, 240, 200));
  // The cast drops the fraction, so 100 appears only when the bar is full, through its half-second
  // hold.
  pct->schedule("demo-pct", [pct, bar](float) {
    pct->setString("loading " + std::to_string(static_cast<int>(bar->getPercentage())) + "%");
  });
  scene->addChild(pct, 2);
  ProgressTimer* ring = ProgressTimer::create(Sprite::createWithTexture(ringTexture()));
  ring->setPosition(550, 290);
  ring->runAction(RepeatForever::create(ProgressFromTo::create(2.0f, 0, 100)));
  scene->addChild(ring, 2);

  // A fountain of sparks.
  ParticleSystem* sparks = ParticleSystem::createWithTotalParticles(260);
  ParticleEmitterConfig& c = sparks->config();
  c.life = 1.4f;
  c.lifeVar = 0.4f;
  c.speed = 330;
  c.speedVar = 60;
  c.angle = 90;
  c.angleVar = 16;
  // A spark with average values climbs for 330 / 420 = 0.79 s to about 130 units, and has fallen
  // back to about 50 when its 1.4 s are over. The end colour's zero alpha has faded it out by
  // then.
  c.gravity = Vec2(0, -420);
  c.startSize = 26;
  c.startSizeVar = 8;
  c.endSize = 6;
  c.startColor = Color4F(1, 0.75f, 0.25f, 1);
  c.startColorVar = Color4F(0, 0.2f, 0.2f, 0);
  c.endColor = Color4F(1, 0.2f, 0.45f, 0);
  c.posVar = Vec2(14, 0);
  sparks->setBlendMode(BlendMode::Additive);
  sparks->setPosition(320, 110);
  scene->addChild(sparks, 3);

  scene->addChild(input, 4);
  addDialogButton(scene);
  addFooter(scene);
  scheduleNext(scene, index);
  return scene;
}

Scene* starScene(int index, const char* arrivedBy) {
  Scene* scene = Scene::create();
  scene->addChild(Gradient::create(Color4B(10, 70, 80, 255), Color4B(8, 24, 40, 255)));
  scene->addChild(label("Scene two", 64, Vec2(320, 870), true, Color3B(170, 255, 230)));
  char sub[128];
  std::snprintf(sub, sizeof sub, "scene %d  -  arrived by %s", index + 1, arrivedBy);
  scene->addChild(label(sub, 24, Vec2(320, 812), false, Color3B(200, 235, 235)));

  auto* input = InputLayer::create();
  // Turning this one node carries all the stars round; their positions are relative to its centre.
  Node* orbit = Node::create();
  orbit->setPosition(320, 520);
  orbit->runAction(RepeatForever::create(RotateBy::create(8, 360)));
  for (int i = 0; i < 8; ++i) {
    Sprite* s = Sprite::createWithTexture(starTexture());
    float a = i * 3.14159265f / 4;
    s->setPosition(210 * std::cos(a), 210 * std::sin(a));
    s->setScale(0.45f + 0.1f * (i % 3));
    // Spins against the orbit. Spin and fade both slow down with i (2.0 s to 4.1 s a turn), so the
    // stars do not move in step.
    s->runAction(RepeatForever::create(RotateBy::create(2.0f + i * 0.3f, -360)));
    s->runAction(RepeatForever::create(Sequence::createTwo(FadeTo::create(0.7f + 0.1f * i, 110),
                                                           FadeTo::create(0.7f + 0.1f * i, 255))));
    orbit->addChild(s);
  }
  scene->addChild(orbit, 2);
  Sprite* core = Sprite::createWithTexture(jewelTexture(5));
  core->setPosition(320, 520);
  core->setScale(1.4f);
  core->runAction(
      RepeatForever::create(Sequence::createTwo(EaseBackOut::create(ScaleTo::create(0.6f, 1.7f)),
                                                EaseSineIn::create(ScaleTo::create(0.6f, 1.4f)))));
  scene->addChild(core, 3);
  // The stars are not listed: their positions are relative to the orbit, while the hit test works
  // in scene coordinates.
  input->targets.push_back(core);

  Label* text = Label::create(
      "Every scene change goes through one of 26 transitions, drawn from two offscreen pictures "
      "of the scenes.",
      kDefaultFontFile, 26, Size(520, 0), TextAlignH::Center);
  text->setPosition(320, 220);
  text->setColor(Color3B(220, 240, 240));
  scene->addChild(text, 2);
  for (int i = 0; i < 5; ++i) {
    Sprite* j = Sprite::createWithTexture(jewelTexture(i));
    j->setPosition(160 + i * 80, 130);
    j->setScale(0.6f);
    // Hidden from the start, or it would show during its delay. The last one waits 0.8 s and is
    // fully visible at 1.3 s.
    j->setOpacity(0);
    j->runAction(Sequence::createTwo(DelayTime::create(0.2f * i), FadeIn::create(0.5f)));
    scene->addChild(j, 2);
    input->targets.push_back(j);
  }
  scene->addChild(input, 4);
  addDialogButton(scene);
  addFooter(scene);
  scheduleNext(scene, index);
  return scene;
}

Scene* makeShowcase(int index, const char* arrivedBy) {
  // Counted when built, so during a transition the count already includes the incoming scene.
  gStats.scenes++;
  return index % 2 == 0 ? jewelScene(index, arrivedBy) : starScene(index, arrivedBy);
}

}  // namespace

const char* transitionName(TransitionType t) {
  // Indexed by the enum's value, so the order has to follow TransitionType; a name out of place
  // would mislabel the subtitles and the headless run's picture files.
  static const char* const names[kTransitionTypeCount] = {
      "RotoZoom",  "JumpZoom",     "MoveInL",   "MoveInR",   "MoveInT",         "MoveInB",
      "SlideInL",  "SlideInR",     "SlideInT",  "SlideInB",  "ShrinkGrow",      "FlipX",
      "FlipY",     "FlipAngular",  "ZoomFlipX", "ZoomFlipY", "ZoomFlipAngular", "Fade",
      "CrossFade", "TurnOffTiles", "SplitCols", "SplitRows", "FadeTR",          "FadeBL",
      "FadeUp",    "FadeDown"};
  int i = static_cast<int>(t);
  return i >= 0 && i < kTransitionTypeCount ? names[i] : "?";
}

DemoStats& stats() { return gStats; }

void askToLeave() {
  // The host compares this title when the answer comes; with another text, "Leave" would only
  // bring up a toast.
  dialog(kLeaveDialogTitle, "The window closes and the demo ends.", "Leave", "Stay");
}

void startDemo(const DemoOptions& options) {
  // Comes before all else: sound() and the scene timers read gOptions, and the counters must be
  // zero before makeShowcase() counts the first scene.
  gOptions = options;
  gStats = DemoStats();
  if (!options.soundFolder.empty()) {
    AudioEngine& audio = AudioEngine::instance();
    audio.setBackgroundMusicVolume(0.45f);
    audio.setEffectsVolume(0.8f);
    audio.preloadEffect(sound("pop.wav"));
    audio.playBackgroundMusic(sound("jingle.wav"), true);
  }
  // This opening fade is not taken from kCycle and is not counted, so after n transitions there
  // are n + 1 scenes.
  Director::instance().runWithScene(
      TransitionScene::create(TransitionType::Fade, 0.3f, makeShowcase(0, "start")));
}

}  // namespace demo
