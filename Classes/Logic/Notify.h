// Typed notification payloads of the battle logic. A poster makes one on its
// stack, fills it and calls SendNofity, which delivers it through the engine's
// notification centre to every observer of GetName() before returning; the
// payload is valid only during that call and observers keep nothing.
// Observers receive the payload as the notification's object.
#pragma once

#include <cstdint>

#include "SceneObject.h"
#include "engine/ref.h"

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

// Plain events (no payload class); their objects are described where they are posted.
#define EVENT_GAME_SKILL_COOLDOWN "Event_Game_Skill_CoolDown"
#define EVENT_GAME_BULLET_HIT "Event_Game_Bullet_Hit"
#define EVENT_GAME_END "Event_Game_End"
#define EVENT_GAME_DIALOG_END "Event_Game_Dialog_End"
#define EVENT_GAME_GUIDE_END "Event_Game_Guide_End"
#define EVENT_GAME_MESSAGEBOX "Event_Game_MessageBox"
#define EVENT_JEWEL_ERASED "Event_Jewel_Erased"
#define EVENT_JEWEL_NEED_SOMETHING "Event_JewelNeedSomething"
