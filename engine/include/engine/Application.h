// The application base class. One instance per process; constructing it
// registers it as the process's application.
#pragma once

#include <vector>

#include "engine/KeyFingers.h"

namespace eng {

class Application {
  public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    // Called once the view exists; returns true when start-up succeeded.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Called once when a program's run of frames has ended, whichever
    // program runs it and whatever ended it, before the process goes.
    virtual void applicationWillEnd() {}
    // The player may no longer see or reach the game: its window lost focus
    // or went down, the page was hidden or frozen, or the page covers it.
    // The keys and fingers held then have already been let go (their
    // touches end as cancelled). Nothing by default.
    virtual void applicationLostSight() {}
    // The keys a keyboard holds as touches, asked for once the app launched;
    // none unless the app lists them.
    virtual std::vector<KeyFinger> getKeyFingers() const { return {}; }
    // Asked as such a key goes down: whether it holds its finger now (a
    // game's steering), or is a key like the others (moving a focus). Yes
    // unless the app says otherwise.
    virtual bool wantsKeyFingers() const { return true; }
    // Called before the surface is made; sets the view's surface format
    // (the base asks for the default one).
    virtual void chooseSurfaceFormat();

  private:
    static Application* instance_;
};

}  // namespace eng
