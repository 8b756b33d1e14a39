// The application base: registers the one instance of the process.
#include "engine/Application.h"

#include "engine/Log.h"
#include "engine/SceneManager.h"

namespace eng {

// Keeps a process-wide pointer to the most recently constructed application and passes frame
// timing and surface setup on to the scene manager and the view.
Application* Application::instance_ = nullptr;

Application::Application() {
    if (instance_ != nullptr) log("Application: a second application replaces the first");
    instance_ = this;
}

Application::~Application() {
    // A replaced application may be destroyed after its successor registered, and must leave that
    // pointer alone.
    if (instance_ == this) instance_ = nullptr;
}

Application* Application::getInstance() { return instance_; }

void Application::chooseSurfaceFormat() { View::setSurfaceFormat(SurfaceFormat()); }

}  // namespace eng
