// Not a test of its own: a run that ends busy (a scene running with touch
// handlers, actions and timers; sounds playing; textures, frames and an
// animation cached; an observer holding a node; the settings store written),
// then calls engine::shutdown() unless told "--no-shutdown", and prints how
// many engine objects are still alive. lifecycle_test.cpp runs it; under the
// sanitizer build AddressSanitizer and LeakSanitizer watch its end.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/animation.h"
#include "engine/audio_engine.h"
#include "engine/director.h"
#include "engine/engine_lifecycle.h"
#include "engine/file_utils.h"
#include "engine/layer.h"
#include "engine/notification_center.h"
#include "engine/png_writer.h"
#include "engine/ref.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"
#include "temp_dir.h"

using namespace engine;

int main(int argc, char** argv) {
  const bool shut = !(argc > 1 && std::strcmp(argv[1], "--no-shutdown") == 0);
  testsupport::TempDir dir("borrels_lifecycle");
  std::vector<uint8_t> px(8 * 8 * 4, 200);
  const std::string png = dir.write("pic.png", encodePng(px.data(), 8, 8, 4));
  FileUtils::instance().setWritablePath(dir.file("save"));
  AudioEngine::setInstance(std::make_unique<SilentAudioEngine>());

  Director& director = Director::instance();
  director.setFrameSize(Size(640, 960));
  Scene* scene = Scene::create();
  Layer* layer = Layer::create();
  layer->setTouchEnabled(true);
  scene->addChild(layer);
  Texture2D* texture = TextureCache::instance().addImage(png);
  Sprite* sprite = Sprite::createWithTexture(texture);
  layer->addChild(sprite);
  sprite->runAction(RepeatForever::create(MoveBy::create(1, Vec2(10, 0))));
  sprite->schedule(
      "tick", [](float) {}, 0.1f);

  SpriteFrame* frame = SpriteFrame::create(texture, Rect(0, 0, 4, 4));
  SpriteFrameCache::instance().addSpriteFrame(frame, "pic_frame.png");
  Animation* animation = Animation::createWithSpriteFrames({frame, frame}, 0.1f);
  AnimationCache::instance().addAnimation(animation, "blink");
  sprite->runAction(RepeatForever::create(Animate::create(animation)));

  {
    RefPtr<Node> held(Node::create());  // from here on only the observer holds it
    NotificationCenter::instance().addObserver(layer, "Lifecycle_Probe",
                                               [held](Ref*) { held->setVisible(false); });
  }
  AudioEngine::instance().playBackgroundMusic("theme.mp3", true);
  AudioEngine::instance().playEffect("pop.mp3", true);
  SettingsStore::instance().setInt("runs", 1);

  director.runWithScene(scene);
  for (int i = 0; i < 5; ++i) director.mainLoop(1.0f / 60);

  if (shut) shutdown();
  std::printf("live %ld\n", Ref::liveCount());
  return 0;
}
