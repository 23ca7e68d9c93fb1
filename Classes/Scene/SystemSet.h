// The settings screen: music and sound volume sliders that apply and store
// their value at once on every move ("music" and "sound", 0 to 100), the
// credits of the configuration in a scrolling list, and a back button to the
// screen that opened it (the player's settings return code).
//
// Lifetimes: node pointers are borrowed from the layer's children (the
// loaded graph and the sprites and sliders the screen adds).
#pragma once

#include "MyLayerBase.h"
#include "ScreenKit.h"

namespace engine {
class ControlSlider;
class Label;
class ScrollView;
}  // namespace engine

class CSystemSet : public CMyLayerBase {
 public:
  BORRELS_SCREEN_FACTORIES(CSystemSet)

  static const SGraphContract& Contract();  // "scene/SystemSet.ccbi"

  enum {
    TAG_BACK = 1000,
    TAG_CREDITS = 2001,
    TAG_MUSIC_VALUE = 3001,
    TAG_SOUND_VALUE = 3002,
    TAG_MUSIC_SLIDER = 3011,
    TAG_SOUND_SLIDER = 3012,
  };
  // Height of one credits line.
  static constexpr float kCreditLineHeight = 30;

  bool init();

  // Music slider: volume value / 100, stored as "music".
  void valueChanged(engine::Ref* sender, engine::ControlEvent event);
  // Sound slider: effects volume value / 100, stored as "sound".
  void valueChangedss(engine::Ref* sender, engine::ControlEvent event);
  // Fills the credits list from the configuration's producer lines.
  void initScrollView();
  // Back: the screen the settings return code names.
  void touchUpAction(engine::Ref* sender, engine::ControlEvent event);

  engine::ControlSlider* musicSlider() const { return m_pMusic; }
  engine::ControlSlider* soundSlider() const { return m_pSound; }
  engine::ScrollView* credits() const { return m_pCredits; }

 private:
  engine::ControlSlider* makeSlider(float y, const char* key, int tag);
  void showValue(int tag, float value);

  engine::ControlSlider* m_pMusic = nullptr;
  engine::ControlSlider* m_pSound = nullptr;
  engine::ScrollView* m_pCredits = nullptr;
  engine::Node* m_pGraph = nullptr;
};
