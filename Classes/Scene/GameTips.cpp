/*
 * Shows short-lived battle texts from a fixed pool of labels and drives the radial cool-down
 * overlays. A text takes a label off the free list, gives it string, box and colour, adds it as a
 * child and starts a fade whose closing callback puts the label back. Damage and event labels also
 * sit in lists, oldest first, which the layout methods turn into stacked positions; erase texts
 * are placed once over their line and tracked by no list. The overlays are separate from the pool:
 * each one copies the placement of a sprite, hides it and shows a timer in its stead.
 */
#include "GameTips.h"

#include <algorithm>
#include <sstream>

#include "Battle.h"
#include "Character.h"
#include "GameTables.h"
#include "ModeValues.h"
#include "SceneObject.h"
#include "ScreenKit.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/progress_timer.h"
#include "engine/sprite.h"

// Relies on the stream's default precision of six significant digits, which also hides float
// noise: 2.4f gives "2.4" and 300.0f gives "300".
std::string FormatDecimal(float value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// ---------------------------------------------------------------- CCDProgressTimer

bool CCDProgressTimer::init(engine::Node* root, int pictureTag, int parentTag) {
  // Cleared first, so that every early return leaves a null timer, which the other methods take to
  // mean "no overlay".
  m_pTimer = nullptr;
  auto* picture = dynamic_cast<engine::Sprite*>(FindNodeByTag(root, pictureTag));
  engine::Node* parent = FindNodeByTag(root, parentTag);
  if (!picture || !parent) {
    ENGINE_LOGW("cool-down overlay: picture %d or parent %d missing; no overlay", pictureTag,
                parentTag);
    return true;
  }
  engine::ProgressTimer* timer = engine::ProgressTimer::create(picture);
  if (!timer) return true;
  timer->setType(engine::ProgressTimer::Type::Radial);
  timer->setBarChangeRate(engine::Vec2(1, 0));
  timer->setPercentage(100);
  // Over the picture, wherever the picture sits relative to the parent.
  engine::Node* from = picture->getParent();
  // A position is relative to the node's own parent, and the timer gets a different one, so the
  // point goes through world space. The anchor is copied too, because the position names the
  // anchor point and not a corner.
  engine::Vec2 world =
      from ? from->convertToWorldSpace(picture->getPosition()) : picture->getPosition();
  timer->setAnchorPoint(picture->getAnchorPoint());
  timer->setPosition(parent->convertToNodeSpace(world));
  timer->setScale(picture->getScaleX(), picture->getScaleY());
  parent->addChild(timer);
  picture->setVisible(false);
  // After a successful init the timer reads 100 % yet is hidden; it first appears when
  // setPercentage gets a value above 0.
  timer->setVisible(false);
  m_pTimer = timer;
  return true;
}

void CCDProgressTimer::setPercentage(float percent) {
  if (!m_pTimer) return;
  m_pTimer->setPercentage(percent);
  m_pTimer->setVisible(m_pTimer->getPercentage() > 0);
}

float CCDProgressTimer::percentage() const { return m_pTimer ? m_pTimer->getPercentage() : 0; }
bool CCDProgressTimer::isShown() const { return m_pTimer && m_pTimer->isVisible(); }

// ---------------------------------------------------------------- CGameTips

namespace {

const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kDamageColour(254, 24, 7);
const engine::Color3B kEventColour(255, 202, 60);
const engine::Color3B kCoinColour(250, 150, 29);
const engine::Color3B kManaColour(78, 210, 255);
constexpr float kDamageFade = 1.0f;
constexpr float kEventFade = 2.0f;
constexpr float kEraseFade = 1.0f;
constexpr float kEventFontSize = 50;
constexpr float kEventDoneFontSize = 30;
const engine::Size kSmallBox(100, 40);
const engine::Size kEventBox(400, 100);

CCharacter* Player() {
  CBattle* battle = CSingleton<CBattle>::g_pSingleton;
  return battle ? battle->getPlayer() : nullptr;
}

}  // namespace

CGameTips* CGameTips::create() { return CreateScreenLayer<CGameTips>(); }

CGameTips::~CGameTips() = default;

bool CGameTips::init() {
  // A label that cannot be made fails the whole layer, so after a successful init the pool is
  // complete.
  for (int i = 0; i < kPoolSize; ++i) {
    engine::Label* label =
        engine::Label::create("", kFontFile, kFontSize, kSmallBox, engine::TextAlignH::Center,
                              engine::TextAlignV::Center);
    if (!label) return false;
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    m_vecAll.push_back(label);
    m_lstFree.push_back(label);
  }
  return true;
}

// Undoes what the last use left behind: the fade ends at opacity 0, event texts change the font
// size, and giveBack detaches without clean-up, so actions may still be attached. String, box and,
// where wanted, colour are the caller's job.
engine::Label* CGameTips::takeLabel() {
  if (m_lstFree.empty()) return nullptr;
  engine::Label* label = m_lstFree.front().get();
  m_lstFree.pop_front();  // m_vecAll keeps it alive
  label->stopAllActions();
  label->setOpacity(255);
  label->setFontSize(kFontSize);
  return label;
}

void CGameTips::giveBack(engine::Label* label) {
  // White is the resting colour, because setEraseTips leaves the colour alone for some jewel
  // types.
  label->setColor(kWhite);
  m_lstFree.push_back(label);
  if (label->getParent()) label->removeFromParentAndCleanup(false);
}

// The list must not be empty, as size() - 1 would wrap round; callers append their label first.
// With three texts the heights are 880, 830 and 780. All damage texts fade equally long, so the
// oldest leaves first and the others can keep their places.
void CGameTips::layoutDamage(const std::list<engine::Label*>& list, float x) {
  float y = kDamageY + kTextStep * static_cast<float>(list.size() - 1);
  for (engine::Label* label : list) {  // oldest first, so highest first
    label->setPosition(engine::Vec2(x, y));
    y -= kTextStep;
  }
}

void CGameTips::layoutEvents() {
  const float x = engine::Director::instance().getWinSize().width / 2;
  float y = kEventY + kTextStep * static_cast<float>(m_lstEvent.size() - 1);
  for (engine::Label* label : m_lstEvent) {
    label->setPosition(engine::Vec2(x, y));
    y -= kTextStep;
  }
}

void CGameTips::setDamageTips(uint32_t crid, float value) {
  if (value == 0) return;
  const bool player = crid == gLocalPlayerCRID;
  if (!player && crid != gNpcCRID) return;
  engine::Label* label = takeLabel();
  if (!label) return;
  std::list<engine::Label*>& list = player ? m_lstPlayerDamage : m_lstNpcDamage;
  list.push_back(label);
  label->runAction(engine::Sequence::createTwo(
      engine::FadeOut::create(kDamageFade),
      engine::CallFuncN::create([this](engine::Node* n) { onDamageDone(n); })));
  layoutDamage(list, player ? kPlayerDamageX : kNpcDamageX);
  label->setString(FormatDecimal(value));
  label->setDimensions(kSmallBox);
  label->setColor(kDamageColour);
  addChild(label);
}

void CGameTips::onDamageDone(engine::Node* node) {
  auto* label = static_cast<engine::Label*>(node);
  // The callback does not know the side; removing from the list that lacks the label does nothing.
  m_lstPlayerDamage.remove(label);
  m_lstNpcDamage.remove(label);
  giveBack(label);
}

void CGameTips::setEventTips(const char* text, int skillID) {
  // Checked before a label is taken, so a refused message costs the pool nothing. Five messages
  // stand at heights 600 down to 400.
  if (static_cast<int>(m_lstEvent.size()) >= kMaxEvents) return;
  engine::Label* label = takeLabel();
  if (!label) return;
  std::string shown = text ? text : "";
  if (skillID != -1) {
    const char* name = GetSkillName(skillID);
    shown += (name && *name) ? name : "not skill name";
  }
  label->setString(shown);
  label->setDimensions(kEventBox);
  label->setFontSize(kEventFontSize);
  label->setColor(kEventColour);
  addChild(label);
  m_lstEvent.push_back(label);
  label->runAction(engine::Sequence::createTwo(
      engine::FadeOut::create(kEventFade),
      engine::CallFuncN::create([this](engine::Node* n) { onEventDone(n); })));
  layoutEvents();
}

void CGameTips::onEventDone(engine::Node* node) {
  auto* label = static_cast<engine::Label*>(node);
  label->setFontSize(kEventDoneFontSize);
  m_lstEvent.remove(label);
  giveBack(label);
}

// Both outputs matter together: colour is written only when the flag comes back true. Without a
// battle or player the gains count as 0.
std::string CGameTips::EraseTipText(int n, ENUM_JEWELS_TYPE type, bool* coloured,
                                    engine::Color3B* colour) {
  CCharacter* player = Player();
  float value = 0;
  *coloured = true;
  switch (type) {
    case JEWEL_TYPE_COIN: {
      // The flag doubles coins: 3 jewels at a table value of 5 give "+15", or "+30" with it on.
      const float k = _gold_kre == kFlagOn ? 2.0f : 1.0f;
      value = static_cast<float>(n) * GetActionOperate(35) * k;
      *colour = kCoinColour;
      break;
    }
    case JEWEL_TYPE_SKULL:
      // The attack gain is subtracted, whereas the default branch adds its gain, so a larger one
      // pushes this number down.
      value = static_cast<float>(n) * GetActionOperate(33) - (player ? player->m_fAttackGain : 0);
      *colour = kDamageColour;
      break;
    case JEWEL_TYPE_WHITE:
    case JEWEL_TYPE_MAGIC_BOX:
      *coloured = false;
      return "0";
    default:
      value = static_cast<float>(n) * GetActionOperate(34) + (player ? player->m_fMPGain : 0);
      *colour = kManaColour;
      break;
  }
  // Only positive values need a sign added; negative ones bring their own and zero has none.
  return (value > 0 ? "+" : "") + FormatDecimal(value);
}

engine::Vec2 CGameTips::EraseTipPosition(const std::vector<engine::Vec2>& points) {
  const size_t n = points.size();
  if (n < 3 || n > 5) return engine::Vec2(0, 0);
  std::vector<engine::Vec2> sorted = points;
  // The first two points decide the direction, so the points must form one straight row or column.
  const bool horizontal = sorted[0].x != sorted[1].x;
  std::sort(sorted.begin(), sorted.end(),
            [horizontal](const engine::Vec2& a, const engine::Vec2& b) {
              return horizontal ? a.x < b.x : a.y < b.y;
            });
  constexpr float kHalfCell = 40;
  // The middle cell's corner plus half a cell is its centre: corners at x 0, 80 and 160 with y 0
  // give (120, 40).
  if (n == 3) return engine::Vec2(sorted[1].x + kHalfCell, sorted[1].y + kHalfCell);
  // With four cells the middle is the edge between the second and third, which is the third one's
  // corner, so only the cross direction gets the half cell: x 0, 80, 160 and 240 give (160, 40).
  if (n == 4) {
    const engine::Vec2& p = sorted[2];
    return horizontal ? engine::Vec2(p.x, p.y + kHalfCell) : engine::Vec2(p.x + kHalfCell, p.y);
  }
  return engine::Vec2(sorted[2].x + kHalfCell, sorted[2].y + kHalfCell);
}

void CGameTips::setEraseTips(const std::vector<engine::Vec2>& points, ENUM_JEWELS_TYPE type) {
  if (points.size() < 3) return;
  engine::Label* label = takeLabel();
  if (!label) return;
  bool coloured = false;
  engine::Color3B colour;
  label->setString(EraseTipText(static_cast<int>(points.size()), type, &coloured, &colour));
  if (coloured) label->setColor(colour);
  label->setDimensions(kSmallBox);
  label->setPosition(EraseTipPosition(points));
  addChild(label);
  label->runAction(engine::Sequence::createTwo(
      engine::FadeOut::create(kEraseFade),
      engine::CallFuncN::create([this](engine::Node* n) { onEraseDone(n); })));
}

void CGameTips::onEraseDone(engine::Node* node) { giveBack(static_cast<engine::Label*>(node)); }
