// The battle screen's floating texts and cool-down overlays.
//
// - CGameTips: a full-screen layer of short-lived texts above the battle:
//   damage numbers beside the fighters, event messages in the middle of the
//   screen and the value of each erased line over the board. It makes its 20
//   labels once and only moves them between its pool and the screen; every
//   text fades out and returns to the pool by itself. With all 20 on screen a
//   new text is not shown.
// - CCDProgressTimer: one cool-down overlay, a radial progress timer made over
//   a hidden picture of the battle graph and shown only while above 0 %.
//
// Lifetimes: the battle screen holds its tips layer (one reference) and its
// overlays by value; the pool holds one reference on each label, the layer
// holds the labels on screen as children. The overlay's timer is borrowed
// (a child of its parent node in the battle graph).
#pragma once

#include <list>
#include <string>
#include <vector>

#include "JewelPanel.h"
#include "MyLayerBase.h"
#include "TRefCountPtr.h"
#include "engine/geometry.h"

namespace engine {
class Label;
class Node;
class ProgressTimer;
}  // namespace engine

class CCDProgressTimer {
 public:
  // Finds sprite `pictureTag` and node `parentTag` below `root`, makes the
  // timer over the sprite (full, hidden) into the node and hides the sprite.
  // Always true; with a missing node the overlay simply shows nothing.
  bool init(engine::Node* root, int pictureTag, int parentTag);
  // Shows the timer only while the percentage is above 0.
  void setPercentage(float percent);
  float percentage() const;
  bool isShown() const;

  engine::ProgressTimer* m_pTimer = nullptr;  // borrowed: a child of the parent node
};

class CGameTips : public CMyLayerBase {
 public:
  static constexpr int kPoolSize = 20;
  static constexpr int kMaxEvents = 5;
  static constexpr const char* kFontFile = "Minijiankatong.ttf";
  static constexpr float kFontSize = 40;
  // Where the damage texts stand: beside the player, beside the NPC, the
  // newest at kDamageY and each older one kTextStep higher.
  static constexpr float kPlayerDamageX = 184;
  static constexpr float kNpcDamageX = 460;
  static constexpr float kDamageY = 780;
  static constexpr float kEventY = 400;
  static constexpr float kTextStep = 50;

  static CGameTips* create();
  const char* typeName() const override { return "CGameTips"; }
  CGameTips() = default;
  ~CGameTips() override;

  bool init();

  // A damage (or healing) number beside the player or the NPC; 0 and other
  // CRIDs show nothing.
  void setDamageTips(uint32_t crid, float value);
  // A message in the middle of the screen: `text` (may be null) followed by
  // the skill's name when skillID is not -1. At most five at once.
  void setEventTips(const char* text, int skillID);
  // The value of an erased line, over the line; fewer than 3 points show nothing.
  void setEraseTips(const std::vector<engine::Vec2>& points, ENUM_JEWELS_TYPE type);

  // Where an erase text stands for a line of jewels (their lower-left
  // corners in world coordinates); (0, 0) for a count other than 3 to 5.
  static engine::Vec2 EraseTipPosition(const std::vector<engine::Vec2>& points);
  // The text an erase tip shows for n jewels of a type, and its colour (the
  // flag tells whether the type colours it at all).
  static std::string EraseTipText(int n, ENUM_JEWELS_TYPE type, bool* coloured,
                                  engine::Color3B* colour);

  const std::list<engine::Label*>& playerDamage() const { return m_lstPlayerDamage; }
  const std::list<engine::Label*>& npcDamage() const { return m_lstNpcDamage; }
  const std::list<engine::Label*>& events() const { return m_lstEvent; }
  size_t freeCount() const { return m_lstFree.size(); }
  // Every label of the layer, on screen or not (for tests that check reuse).
  const std::vector<TRefCountPtr<engine::Label>>& allLabels() const { return m_vecAll; }

 private:
  // The first free label, ready to show (full opacity), or null.
  engine::Label* takeLabel();
  void giveBack(engine::Label* label);
  void layoutDamage(const std::list<engine::Label*>& list, float x);
  void layoutEvents();
  void onDamageDone(engine::Node* node);
  void onEventDone(engine::Node* node);
  void onEraseDone(engine::Node* node);

  std::list<engine::Label*> m_lstPlayerDamage;  // not owned
  std::list<engine::Label*> m_lstNpcDamage;     // not owned
  std::list<engine::Label*> m_lstEvent;         // not owned
  std::list<TRefCountPtr<engine::Label>> m_lstFree;
  // All 20, one more reference each, so a label on screen outlives the layer's
  // clean-up of its children.
  std::vector<TRefCountPtr<engine::Label>> m_vecAll;
};

// A number as the HUD and the texts write it: up to six significant digits,
// no trailing zeros ("-12.5", "300").
std::string FormatDecimal(float value);
