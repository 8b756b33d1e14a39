// The platform a test runs the engine on: `w` x `h` pixels, headless (an
// offscreen frame, no display and no sound device, one step a frame) or a
// window. Null, with the reason in `error`, when it cannot be made.
#pragma once

#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Platform.h"

namespace test_support {

inline std::unique_ptr<eng::Platform> makePlatform(eng::Application& app, bool headless, int w,
                                                   int h, std::string& error) {
    eng::PlatformOptions options;
    options.headless = headless;
    options.widthPixels = w;
    options.heightPixels = h;
    return eng::Platform::create(options, app, error);
}

}  // namespace test_support
