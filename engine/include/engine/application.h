// The application object a host creates and drives: the engine calls it once
// when launching has finished and whenever the app goes to the background or
// comes back. The newest live application is current(); it is borrowed and
// cleared by its destructor. Main thread only.
#pragma once

namespace engine {

class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* current();

  // Sets up the game and runs its first scene; false aborts the launch.
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
};

}  // namespace engine
