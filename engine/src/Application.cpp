// The application base: registers the one instance of the process.
#include "engine/Application.h"

#include "engine/Director.h"
#include "engine/Log.h"

namespace eng {

Application* Application::instance_ = nullptr;

Application::Application() {
    if (instance_ != nullptr) log("Application: a second application replaces the first");
    instance_ = this;
}

// Clears the pointer only while it still names this object, so destroying an application that a
// second one replaced leaves the second registered.
Application::~Application() {
    if (instance_ == this) instance_ = nullptr;
}

// Null before an application is constructed and after the registered one is destroyed.
Application* Application::getInstance() { return instance_; }

void Application::setAnimationInterval(float seconds) {
    Director::getInstance().setAnimationInterval(seconds);
}

void Application::initGLContextAttrs() { View::setGLContextAttrs(GLContextAttrs()); }

}  // namespace eng
