/*
 * Shows two volume sliders and a credits list, and keeps the sliders, their percent labels, the
 * sound volume and the settings store in step. init binds the graph, loads the sprite sheet, has
 * makeSlider restore each stored value, and only then attaches the change handlers. Each slider
 * move runs its handler, which applies the volume, stores the value and refreshes the label
 * through showValue. The labels are found by tag in m_pGraph, so the graph must be loaded before
 * the sliders are made.
 */
#include "SystemSet.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "GlobalConfig.h"
#include "PlayerAttrib.h"
#include "ScreenDirectory.h"
#include "SoundHelper.h"
#include "engine/control_button.h"
#include "engine/control_slider.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/scroll_view.h"
#include "engine/settings_store.h"
#include "engine/sprite.h"
#include "engine/sprite_frame_cache.h"

namespace {

constexpr const char* kGraph = "scene/SystemSet.ccbi";
constexpr const char* kSheet = "scene/somukk.plist";
constexpr const char* kMusicKey = "music";
constexpr const char* kSoundKey = "sound";
constexpr const char* kCreditsFont = "Minijiankatong.ttf";
constexpr float kCreditsFontSize = 25;
// Long credits lines shrink from 25 towards this floor and no further.
constexpr float kCreditsMinFontSize = 22;
constexpr float kCreditsWidth = 340;
constexpr float kCreditsViewHeight = 270;
constexpr float kSliderX = 375;
constexpr float kMusicY = 510;
constexpr float kSoundY = 390;

// Returns null and adds nothing when the frame is missing. init ignores the result, so a missing
// picture does not stop the screen, whereas a missing slider frame does.
engine::Sprite* AddFrame(engine::Node* parent, const char* frame, float x, float y) {
  engine::Sprite* s = engine::Sprite::createWithSpriteFrameName(frame);
  if (!s) return nullptr;
  s->setPosition(engine::Vec2(x, y));
  parent->addChild(s);
  return s;
}

}  // namespace

const SGraphContract& CSystemSet::Contract() {
  static const SGraphContract contract = {
      "CSystemSet",
      kGraph,
      {
          {TAG_BACK, ENodeKind::ControlButton, "back"},
          {TAG_CREDITS, ENodeKind::ScrollView, "credits list"},
          {TAG_MUSIC_VALUE, ENodeKind::Label, "music volume in percent"},
          {TAG_SOUND_VALUE, ENodeKind::Label, "sound volume in percent"},
      },
  };
  return contract;
}

bool CSystemSet::init() {
  // The screen's backdrop under the panel; the graph's buttons and texts on top.
  if (engine::Sprite* backdrop = engine::Sprite::create("scene/UI_Backdrop.png")) {
    backdrop->setPosition(engine::Vec2(320, 480));
    addChild(backdrop, -1);
  }
  m_pGraph = AddNodeGraphFromFile(kGraph);
  CGraphBinder bind(Contract(), m_pGraph);
  bind.button(TAG_BACK, [this](engine::Ref* sender, engine::ControlEvent event) {
    touchUpAction(sender, event);
  });
  m_pCredits = bind.get<engine::ScrollView>(TAG_CREDITS);
  // The results are dropped because showValue finds the labels again by tag; the lookups let the
  // check below cover them too.
  bind.get<engine::Label>(TAG_MUSIC_VALUE);
  bind.get<engine::Label>(TAG_SOUND_VALUE);
  if (!bind.ok()) return false;
  // Raises the graph above the backdrop at -1 and the sliders, which are added at 0.
  reorderChild(m_pGraph, 1);

  // Must come before AddFrame and makeSlider, which create their sprites by frame name.
  engine::SpriteFrameCache::instance().addSpriteFramesWithFile(kSheet);
  AddFrame(this, "asdasd.png", 320, 450);
  AddFrame(this, "XX_LoGo_PIC.png", 320, 790);
  AddFrame(this, "music.png", 180, kMusicY);
  AddFrame(this, "sound.png", 180, kSoundY);
  AddFrame(this, "XX_ShengYinTiao_PIC.png", kSliderX, kMusicY);
  AddFrame(this, "XX_ShengYinTiao_PIC.png", kSliderX, kSoundY);

  m_pMusic = makeSlider(kMusicY, kMusicKey, TAG_MUSIC_SLIDER);
  m_pSound = makeSlider(kSoundY, kSoundKey, TAG_SOUND_SLIDER);
  if (!m_pMusic || !m_pSound) return false;
  // Attached after makeSlider has set the stored value, so restoring a setting does not run the
  // handler and write it again.
  m_pMusic->addTargetWithActionForControlEvents(
      this, [this](engine::Ref* s, engine::ControlEvent e) { valueChanged(s, e); },
      engine::ControlEvent::ValueChanged);
  m_pSound->addTargetWithActionForControlEvents(
      this, [this](engine::Ref* s, engine::ControlEvent e) { valueChangedss(s, e); },
      engine::ControlEvent::ValueChanged);

  initScrollView();
  return true;
}

// Returns null when a frame is missing, which makes init fail. The returned pointer is borrowed,
// as the layer holds the slider as its child.
engine::ControlSlider* CSystemSet::makeSlider(float y, const char* key, int tag) {
  engine::Sprite* track = engine::Sprite::createWithSpriteFrameName("XX_ShengYinTiao_PIC.png");
  engine::Sprite* progress = engine::Sprite::createWithSpriteFrameName("XX_ShengYinTiao2_PIC.png");
  engine::Sprite* thumb = engine::Sprite::createWithSpriteFrameName("XX_ShengYinAnNiu_BT.png");
  if (!track || !progress || !thumb) return nullptr;
  // The visible track is the sprite under the slider.
  track->setVisible(false);
  engine::ControlSlider* slider = engine::ControlSlider::create(track, progress, thumb);
  if (!slider) return nullptr;
  slider->setPosition(engine::Vec2(kSliderX, y));
  // The range is set before the value, so that a stored 75 is placed on a scale of 0 to 100. A
  // setting not yet stored reads as 0.
  slider->setMinimumValue(0);
  slider->setMaximumValue(100);
  slider->setValue(engine::SettingsStore::instance().getFloat(key, 0));
  addChild(slider, 0, tag);
  showValue(tag == TAG_MUSIC_SLIDER ? TAG_MUSIC_VALUE : TAG_SOUND_VALUE, slider->getValue());
  return slider;
}

// Rounds for display only: 49.6 shows as 50 while the store keeps 49.6. A label that is not found
// is skipped.
void CSystemSet::showValue(int tag, float value) {
  if (auto* label = dynamic_cast<engine::Label*>(FindNodeByTag(m_pGraph, tag)))
    label->setString(std::to_string(static_cast<int>(std::lround(value))));
}

void CSystemSet::valueChanged(engine::Ref* sender, engine::ControlEvent) {
  auto* slider = dynamic_cast<engine::ControlSlider*>(sender);
  if (!slider) return;
  const float value = slider->getValue();
  // The volume call gets a fraction, the store the slider's own number: at 40 the music plays at
  // 0.4 and 40 is saved, which makeSlider can hand straight back to setValue.
  setBGMVolume(value / 100);
  engine::SettingsStore::instance().setFloat(kMusicKey, value);
  showValue(TAG_MUSIC_VALUE, value);
}

void CSystemSet::valueChangedss(engine::Ref* sender, engine::ControlEvent) {
  auto* slider = dynamic_cast<engine::ControlSlider*>(sender);
  if (!slider) return;
  const float value = slider->getValue();
  setSoundEffectsVolume(value / 100);
  engine::SettingsStore::instance().setFloat(kSoundKey, value);
  showValue(TAG_SOUND_VALUE, value);
}

void CSystemSet::initScrollView() {
  if (!m_pCredits) return;
  m_pCredits->setDirection(engine::ScrollDirection::Vertical);
  CGlobalConfig* config = CSingleton<CGlobalConfig>::g_pSingleton;
  // Gives the reference an empty list to use when there is no configuration; the content height is
  // then 0 and the loop adds nothing.
  static const std::vector<std::string> kNone;
  const std::vector<std::string>& lines = config ? config->getProducer() : kNone;
  const float n = static_cast<float>(lines.size());
  // Lines up the top of the content with the top of the view. Twelve lines are 360 high, so the
  // offset is 270 - 360 = -90, and the first line, at y 330, shows at 240 with its top edge at
  // 270. Five lines give an offset of 120 and the same place for the first.
  m_pCredits->setContentOffset(engine::Vec2(0, kCreditsViewHeight - kCreditLineHeight * n), true);
  m_pCredits->setContentSize(engine::Size(kCreditsWidth, kCreditLineHeight * n));
  // From the last line up, so the first sits at the top.
  int k = 0;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it, ++k) {
    // A line too long for the list is set smaller rather than wrapped onto
    // its neighbour (down to the smallest size the game draws).
    engine::Label* line = engine::Label::create(*it, kCreditsFont, kCreditsFontSize);
    // Measured before setDimensions fixes the box at 340. A width of 365 gives 25 * 340 / 365,
    // about 23.3; a width of 400 would give 21.25, so the floor of 22 applies.
    const float width = line->getContentSize().width;
    if (width > kCreditsWidth)
      line->setFontSize(std::max(kCreditsMinFontSize, kCreditsFontSize * kCreditsWidth / width));
    line->setDimensions(engine::Size(kCreditsWidth, kCreditLineHeight));
    line->setHorizontalAlignment(engine::TextAlignH::Center);
    line->setVerticalAlignment(engine::TextAlignV::Center);
    // With the anchor at the lower left corner, y is simply 30 times the count of lines below this
    // one.
    line->setAnchorPoint(engine::Vec2(0, 0));
    line->setPosition(engine::Vec2(0, kCreditLineHeight * k));
    m_pCredits->addChild(line);
  }
}

void CSystemSet::touchUpAction(engine::Ref*, engine::ControlEvent) {
  const int code = g_playerAttribute ? g_playerAttribute->m_nSystemSetReturnScene : 0;
  OpenReturnScreen(code);
}
