/*
 * Keeps a global pointer to the most recently constructed Application, cleared when that object is
 * destroyed.
 */
#include "engine/application.h"

namespace engine {
namespace {
Application* gCurrent = nullptr;
}

Application::Application() { gCurrent = this; }

Application::~Application() {
  if (gCurrent == this) gCurrent = nullptr;
}

Application* Application::current() { return gCurrent; }

}  // namespace engine
