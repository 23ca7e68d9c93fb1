// What the desktop host draws over the game, as an Android activity would:
// a toast (short text in a rounded dark box near the bottom, about two
// seconds, then fading) and a modal two-button dialog. Drawn in design
// coordinates after the scene; while a dialog is open it takes every pointer
// event and the back key before the game.
//
// Lifetimes: owned by the host; the answer function is called once, after
// the dialog has closed.
#pragma once

#include <functional>
#include <string>

#include "engine/geometry.h"
#include "engine/renderer.h"

namespace host {

enum class PointerPhase { Down, Move, Up, Cancel };

struct DialogTexts {
  std::string title, message, positive, negative;
};

class HostOverlay {
 public:
  // Text size as drawn (label units); the host gives the SDL renderer's. A
  // rough estimate is used without one.
  using Measure = std::function<engine::Size(const engine::TextRun&)>;
  void setMeasure(Measure m) { measure_ = std::move(m); }
  void setFont(const std::string& fontFile) { font_ = fontFile; }

  static constexpr float kToastSeconds = 2.0f;
  static constexpr float kToastFadeSeconds = 0.4f;
  // A new toast replaces the one shown.
  void showToast(const std::string& text);
  bool isToastVisible() const { return toastTime_ < kToastSeconds + kToastFadeSeconds; }
  const std::string& toastText() const { return toast_; }

  // A second dialog while one is open replaces it (the first gets no answer
  // from the overlay; the game's pending list decides who is answered).
  void showDialog(const DialogTexts& texts, std::function<void(bool positive)> onAnswer);
  bool isDialogOpen() const { return dialogOpen_; }
  const DialogTexts& dialog() const { return dialog_; }
  // Buttons in design coordinates (valid while a dialog is open and after one draw).
  engine::Rect negativeButton() const { return negRect_; }
  engine::Rect positiveButton() const { return posRect_; }

  void update(float dt);
  void draw(engine::Renderer& r);

  // Pointer in design coordinates; true when the overlay took it.
  bool pointer(PointerPhase phase, const engine::Vec2& p);
  // The back key; true when the overlay took it (an open dialog: negative).
  bool backKey();

 private:
  engine::Size measure(const engine::TextRun& run) const;
  void layoutDialog(const engine::Size& design);
  void answer(bool positive);

  Measure measure_;
  std::string font_;
  std::string toast_;
  float toastTime_ = 1e9f;

  bool dialogOpen_ = false;
  DialogTexts dialog_;
  std::function<void(bool)> onAnswer_;
  engine::Rect panel_, negRect_, posRect_;
  float titleH_ = 0, messageH_ = 0;
  int pressed_ = 0;  // 0 none, 1 negative, 2 positive
  bool laidOut_ = false;
};

// Filled rounded rectangle as triangles (corner fans), design coordinates.
void fillRoundedRect(engine::Renderer& r, const engine::Rect& rect, float radius,
                     const engine::Color4B& color);

}  // namespace host
