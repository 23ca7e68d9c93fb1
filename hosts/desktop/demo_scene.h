// The engine demo the desktop host runs until the game's application object
// takes over: two showcase scenes (jewels, bars and particles; orbiting stars
// and wrapped text) that replace each other every few seconds through a cycle
// of transitions, with a sound on every bounce and looping music. Tapping a
// jewel pops it and shows a toast through the Java bridge; the "Dialog"
// button and the back key open the host's two-button dialog. The window run
// and the headless run share it.
//
// Lifetimes: scenes are autoreleased and held by the director; the stats live
// for the process.
#pragma once

#include <string>
#include <vector>

#include "engine/transition.h"

namespace demo {

struct DemoOptions {
  std::string soundFolder;    // where pop.wav and jingle.wav are (empty: silent)
  float sceneSeconds = 3.5f;  // time on each scene before the next transition
  float transitionSeconds = 0.8f;
};

struct DemoStats {
  int scenes = 0;
  int transitions = 0;
  int taps = 0;
  std::vector<std::string> transitionNames;  // in the order they started
};

// Runs the first scene with the director and keeps the cycle going.
void startDemo(const DemoOptions& options);
DemoStats& stats();
const char* transitionName(engine::TransitionType t);

// The title of the dialog the back key opens; a positive answer to it ends
// the demo (the host checks the title when the answer arrives).
constexpr const char* kLeaveDialogTitle = "Leave the demo?";
void askToLeave();

// Where the "Dialog" button sits, design coordinates (for scripted taps).
constexpr float kDialogButtonX = 540, kDialogButtonY = 56;

}  // namespace demo
