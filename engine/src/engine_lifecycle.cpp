/*
 * Takes the engine's shared state down in one fixed order, and offers a deeper reset that also
 * restores the system clock and detaches the script engine.
 */
#include "engine/engine_lifecycle.h"

#include <memory>

#include "engine/action_manager.h"
#include "engine/animation.h"
#include "engine/audio_engine.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/java_bridge.h"
#include "engine/notification_center.h"
#include "engine/ref.h"
#include "engine/scheduler.h"
#include "engine/script_engine.h"
#include "engine/settings_store.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"
#include "engine/touch.h"

namespace engine {

void shutdown() {
  // Goes first because it runs the exit and cleanup callbacks of the running scene, which may
  // still use the managers, caches and audio cleared below.
  Director::instance().reset();
  TouchDispatcher::instance().removeAllHandlers();
  BackKeyDispatcher::instance().removeAllDelegates();
  NotificationCenter::instance().purge();
  ActionManager::instance().reset();
  Scheduler::instance().reset();
  // Puts a silent engine in place rather than none.
  AudioEngine::setInstance(std::make_unique<SilentAudioEngine>());
  AnimationCache::instance().removeAllAnimations();
  SpriteFrameCache::instance().removeSpriteFrames();
  TextureCache::instance().removeAllTextures();
  AutoreleasePool::current().clear();
  SettingsStore::resetForTesting();
  JavaBridge::setCurrent(nullptr);
}

void resetForTests() {
  shutdown();
  Clock::useSystem();
  ScriptEngine::setCurrent(nullptr);
}

}  // namespace engine
