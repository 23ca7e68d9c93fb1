/*
 * Carries game events through the engine's notification centre, which passes a single Ref pointer.
 * Payload objects travel as themselves, while the plain events disguise a value's address, or in
 * one case the value itself, as that pointer. Each Post function has an Observe function that
 * undoes exactly its encoding, so the two must change together. The posted addresses point at
 * locals, parameters or the caller's record, which works because delivery finishes before the post
 * returns.
 */
#include "Notify.h"

#include "JewelPanel.h"
#include "Skill.h"
#include "TRefCountPtr.h"

void SNofityBase::SendNofity() {
  // The payload is a real Ref, so ObserveNotify can check its type with dynamic_cast; the raw
  // addresses below allow no such check.
  engine::NotificationCenter::instance().postNotification(GetName(), this);
}

namespace GameEvents {
namespace {

engine::NotificationCenter& Centre() { return engine::NotificationCenter::instance(); }

// The wire forms: the object is the address of a value owned by the poster
// for the duration of the post, or the value itself in place of the pointer.
template <class T>
engine::Ref* AddressOf(T& value) {
  // The result is not a real Ref: it may only be cast back to T, and calling a Ref method on it
  // would be undefined.
  return reinterpret_cast<engine::Ref*>(&value);
}
template <class T>
const T* ValueAt(engine::Ref* object, const char* name) {
  // Null is logged and returned as null, so the observers' if skips the callback. A wrong T would
  // go unnoticed, since the cast checks nothing.
  if (!object) ENGINE_LOGE("%s: posted without its value; ignored", name);
  return reinterpret_cast<const T*>(object);
}

}  // namespace

void PostSkillCoolDown(CSkill* skill) {
  // The address sent is that of this local pointer, not of the skill, so the observer reads a
  // TRefCountPtr first and then calls get().
  TRefCountPtr<CSkill> held(skill);
  Centre().postNotification(kSkillCoolDown, AddressOf(held));
}
void ObserveSkillCoolDown(const void* observer, std::function<void(CSkill*)> fn) {
  // The callback moves into the stored closure; whatever it captures must stay valid until the
  // observation is removed under the same observer key.
  Centre().addObserver(observer, kSkillCoolDown, [fn = std::move(fn)](engine::Ref* o) {
    if (auto* held = ValueAt<TRefCountPtr<CSkill>>(o, kSkillCoolDown)) fn(held->get());
  });
}

void PostBulletHit(uint32_t targetCRID) {
  Centre().postNotification(kBulletHit, AddressOf(targetCRID));
}
void ObserveBulletHit(const void* observer, std::function<void(uint32_t)> fn) {
  Centre().addObserver(observer, kBulletHit, [fn = std::move(fn)](engine::Ref* o) {
    if (auto* crid = ValueAt<uint32_t>(o, kBulletHit)) fn(*crid);
  });
}

void PostGameEnd(bool playerWon) { Centre().postNotification(kGameEnd, AddressOf(playerWon)); }
void ObserveGameEnd(const void* observer, std::function<void(bool)> fn) {
  Centre().addObserver(observer, kGameEnd, [fn = std::move(fn)](engine::Ref* o) {
    if (auto* won = ValueAt<bool>(o, kGameEnd)) fn(*won);
  });
}

void PostDialogEnd(int dialogEvent) {
  Centre().postNotification(kDialogEnd, AddressOf(dialogEvent));
}
void ObserveDialogEnd(const void* observer, std::function<void(int)> fn) {
  Centre().addObserver(observer, kDialogEnd, [fn = std::move(fn)](engine::Ref* o) {
    if (auto* value = ValueAt<int>(o, kDialogEnd)) fn(*value);
  });
}

void PostGuideEnd() { Centre().postNotification(kGuideEnd, nullptr); }
void ObserveGuideEnd(const void* observer, std::function<void()> fn) {
  Centre().addObserver(observer, kGuideEnd, [fn = std::move(fn)](engine::Ref*) { fn(); });
}

void PostMessageBoxAnswer(int answer) { Centre().postNotification(kMessageBox, AddressOf(answer)); }
void ObserveMessageBoxAnswer(const void* observer, std::function<void(int)> fn) {
  Centre().addObserver(observer, kMessageBox, [fn = std::move(fn)](engine::Ref* o) {
    if (auto* answer = ValueAt<int>(o, kMessageBox)) fn(*answer);
  });
}

void PostJewelErased(const SJewelErasedInfo& info) {
  // The const_cast only satisfies AddressOf; observers get the record back as const.
  Centre().postNotification(kJewelErased, AddressOf(const_cast<SJewelErasedInfo&>(info)));
}
void ObserveJewelErased(const void* observer, std::function<void(const SJewelErasedInfo&)> fn) {
  Centre().addObserver(observer, kJewelErased, [fn = std::move(fn)](engine::Ref* o) {
    if (auto* info = ValueAt<SJewelErasedInfo>(o, kJewelErased)) fn(*info);
  });
}

void PostJewelNeedSomething(int what) {
  // The number becomes the pointer's bits: 0 travels as null and 1 as address 1, so nobody may
  // dereference it.
  Centre().postNotification(kJewelNeedSomething,
                            reinterpret_cast<engine::Ref*>(static_cast<uintptr_t>(what)));
}
void ObserveJewelNeedSomething(const void* observer, std::function<void(int)> fn) {
  Centre().addObserver(observer, kJewelNeedSomething, [fn = std::move(fn)](engine::Ref* o) {
    // Does not use ValueAt, which would take the valid value 0 for a missing one.
    fn(static_cast<int>(reinterpret_cast<uintptr_t>(o)));
  });
}

int RemoveAllObservers(const void* observer) { return Centre().removeAllObservers(observer); }
void RemoveObserver(const void* observer, const char* name) {
  Centre().removeObserver(observer, name);
}

}  // namespace GameEvents
