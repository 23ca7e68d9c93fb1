// The engine's end: one shutdown that empties the engine's process-wide
// services in a fixed order, whatever the run used, so that a process ends
// with no engine object alive and nothing depends on the order in which the
// function-static singletons are destroyed after main returns. And a reset for
// tests that does the same between tests and puts the test-visible settings
// back to their start values.
//
// The order, and why:
//   1. Director::reset      the running and the next scene leave (onExit and
//                           cleanup stop their actions and timers); input,
//                           the action manager, the scheduler and the
//                           autorelease pool are emptied. Scenes go first:
//                           their nodes hold textures, frames, observers,
//                           touch handlers and sounds' owners.
//   2. touch dispatcher,    handlers and delegates left by nodes that never
//      back-key dispatcher  left (borrowed pointers, never freed here).
//   3. notification centre  observers left (their callbacks may hold objects).
//   4. action manager,      again, for anything the leaving scenes scheduled
//      scheduler            on their way out.
//   5. audio engine         the instance ends its sounds and device, and a
//                           silent one takes its place (it owns no files).
//   6. animation cache      animations hold sprite frames,
//   7. sprite-frame cache   frames hold textures,
//   8. texture cache        textures last, with their backend pictures.
//   9. autorelease pool     whatever steps 1-8 autoreleased.
//  10. settings store       closed, so everything written is on disk.
//  11. Java bridge          the current bridge is forgotten (owned by the host).
// Not touched: the file utilities (search paths and roots are plain values the
// host set), the log sink, the clock and the script engine, which the game
// owns and destroys before it calls shutdown (its Lua state holds objects).
// The font library lives to the end of the process on purpose.
#pragma once

namespace engine {

// Call once the game has released its own objects (its script engine
// included), at the end of main. Safe to call again; the engine still works
// afterwards (each service starts empty).
void shutdown();

// shutdown(), and then the clock back to the system time and the script
// engine and the Java bridge no longer current. The test base calls it after
// every test.
void resetForTests();

}  // namespace engine
