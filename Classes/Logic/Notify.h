// Every notification of the game, in one place. The battle logic's payload
// classes: a poster makes one on its stack, fills it and calls SendNofity,
// which delivers it through the engine's notification centre to every
// observer of GetName() before returning; the payload is valid only during
// that call and observers keep nothing (ObserveNotify reads it typed). The
// plain events of the board, bullets, dialogs and message boxes have a typed
// post/observe pair each (GameEvents below), so no caller decodes an object
// pointer by hand.
#pragma once

#include <cstdint>
#include <functional>

#include "SceneObject.h"
#include "engine/log.h"
#include "engine/notification_center.h"
#include "engine/ref.h"

class CSkill;
struct SJewelErasedInfo;

struct SNofityBase : public engine::Ref {
  virtual const char* GetName() const = 0;
  void SendNofity();
};

// Payloads naming a target and carrying one value.
struct SNotifyCRIDValue : public SNofityBase {
  SNotifyCRIDValue(uint32_t crid, float value) : m_dwCRID(crid), m_fValue(value) {}
  uint32_t m_dwCRID;
  float m_fValue;
};

#define BORRELS_VALUE_NOTIFY(Class, Name)                         \
  struct Class : public SNotifyCRIDValue {                        \
    static constexpr const char* kName = Name;                    \
    explicit Class(uint32_t crid = kInvalidCRID, float value = 0) \
        : SNotifyCRIDValue(crid, value) {}                        \
    const char* GetName() const override { return kName; }        \
  };

BORRELS_VALUE_NOTIFY(SNotifyModifyHP, "Notify_ModifyHP")
BORRELS_VALUE_NOTIFY(SNotifyModifyMP, "Notify_ModifyMP")
BORRELS_VALUE_NOTIFY(SNotifyAttackGain, "Notify_AttackGain")
BORRELS_VALUE_NOTIFY(SNotifyMPGain, "Notify_MPGain")
BORRELS_VALUE_NOTIFY(SNotifyModifyCoin, "Notify_ModifyCoin")
// m_fValue is the destroy pattern (3, 4 or 5); receivers truncate it.
BORRELS_VALUE_NOTIFY(SNotifyDestroyJewel, "Notify_DestroyJewel")
#undef BORRELS_VALUE_NOTIFY

struct SNotifyReboundAttack : public SNofityBase {
  static constexpr const char* kName = "Notify_ReboundAttack";
  explicit SNotifyReboundAttack(uint32_t crid = kInvalidCRID) : m_dwCRID(crid) {}
  const char* GetName() const override { return kName; }
  uint32_t m_dwCRID;
};

struct SNotifyPlayerOrNpcDied : public SNofityBase {
  static constexpr const char* kName = "Notify_PlayerOrNpcDied";
  explicit SNotifyPlayerOrNpcDied(uint32_t crid = kInvalidCRID) : m_dwCRID(crid) {}
  const char* GetName() const override { return kName; }
  uint32_t m_dwCRID;
};

struct SNotifyGameFight : public SNofityBase {
  static constexpr const char* kName = "Notify_GameFight";
  // 0 the NPC attacks, 1 the NPC is attacked, 2 the player attacks, 3 the player is attacked.
  explicit SNotifyGameFight(int type = 0) : m_nFightType(type) {}
  const char* GetName() const override { return kName; }
  int m_nFightType;
};

struct SNotifyGameStart : public SNofityBase {
  static constexpr const char* kName = "Notify_GameStart";
  const char* GetName() const override { return kName; }
};

struct SNotifyJewelPanelDied : public SNofityBase {
  static constexpr const char* kName = "Notify_JewelPanelDied";
  const char* GetName() const override { return kName; }
};

// Observing a payload class: `fn` gets the payload, valid only during the call.
// A post of the name with some other object is logged and not delivered.
template <class P>
void ObserveNotify(const void* observer, std::function<void(const P&)> fn) {
  engine::NotificationCenter::instance().addObserver(
      observer, P::kName, [fn = std::move(fn)](engine::Ref* object) {
        const P* payload = dynamic_cast<const P*>(object);
        if (!payload) {
          ENGINE_LOGE("%s: posted without its payload; ignored", P::kName);
          return;
        }
        fn(*payload);
      });
}

// The plain events. Each has one post/observe pair that keeps the object's
// encoding in one place; the values are copies made for the delivery.
namespace GameEvents {

constexpr const char* kSkillCoolDown = "Event_Game_Skill_CoolDown";
constexpr const char* kBulletHit = "Event_Game_Bullet_Hit";
constexpr const char* kGameEnd = "Event_Game_End";
constexpr const char* kDialogEnd = "Event_Game_Dialog_End";
constexpr const char* kGuideEnd = "Event_Game_Guide_End";
constexpr const char* kMessageBox = "Event_Game_MessageBox";
constexpr const char* kJewelErased = "Event_Jewel_Erased";
constexpr const char* kJewelNeedSomething = "Event_JewelNeedSomething";

// A skill's cool-down ran out (object: the address of a TRefCountPtr holding it).
void PostSkillCoolDown(CSkill* skill);
void ObserveSkillCoolDown(const void* observer, std::function<void(CSkill*)> fn);

// A bullet reached its target (object: the address of the target's CRID).
void PostBulletHit(uint32_t targetCRID);
void ObserveBulletHit(const void* observer, std::function<void(uint32_t targetCRID)> fn);

// The battle ended (object: the address of a bool, true when the player won).
void PostGameEnd(bool playerWon);
void ObserveGameEnd(const void* observer, std::function<void(bool playerWon)> fn);

// A story dialog showed its last line (object: the address of an int holding
// its ENUM_EVENT_GAME_DIALOG value).
void PostDialogEnd(int dialogEvent);
void ObserveDialogEnd(const void* observer, std::function<void(int dialogEvent)> fn);

// A tutorial overlay finished its exit animation (no object).
void PostGuideEnd();
void ObserveGuideEnd(const void* observer, std::function<void()> fn);

// A message box was answered (object: the address of an int, 0 for the
// button tagged 1001, 1 for 1002).
void PostMessageBoxAnswer(int answer);
void ObserveMessageBoxAnswer(const void* observer, std::function<void(int answer)> fn);

// Jewels were erased (object: the address of the board's erase record).
void PostJewelErased(const SJewelErasedInfo& info);
void ObserveJewelErased(const void* observer, std::function<void(const SJewelErasedInfo&)> fn);

// A jewel's timed state ended: 0 an erase finished, 1 a swap-back finished
// (the value travels in place of the object pointer).
void PostJewelNeedSomething(int what);
void ObserveJewelNeedSomething(const void* observer, std::function<void(int what)> fn);

// Drops every observation `observer` made, of any name.
int RemoveAllObservers(const void* observer);
// Drops the observer's observation of one name (kGameEnd ...).
void RemoveObserver(const void* observer, const char* name);

}  // namespace GameEvents
