// The phone's entry points. Loading libmain runs JNI_OnLoad, which hands the
// VM to the JNI bridge (the engine's host calls the activity through it) and
// calls the start entry; SDL then calls main() on its own thread once the
// activity has a surface, and the game's frames run there until the game
// asks to end or the activity goes away; then the process ends.
#include <SDL.h>
#include <android/log.h>
#include <jni.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "AppDelegate.h"
#include "NativeBridge.h"
#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/Jni.h"
#include "engine/Platform.h"
#include "engine/ProgramSettings.h"

namespace {
// Logcat filters by this tag.
constexpr const char* kLogTag = "quib";
}  // namespace

// The start entry: one debug line, then the application object, which lives
// as long as the process and registers itself with the engine.
void quibAppInit(JNIEnv* /*env*/) {
    __android_log_print(ANDROID_LOG_DEBUG, "main", "%s", __func__);
    new AppDelegate();
}

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    eng::Jni::setJavaVM(vm);
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    quibAppInit(env);
    return JNI_VERSION_1_6;
}

// The activity unpacks the packaged resources into files/Resources before
// the library loads, so the engine reads them as plain files.
int main(int /*argc*/, char* /*argv*/[]) {
    const char* internal = SDL_AndroidGetInternalStoragePath();
    const std::string storage = internal ? internal : ".";
    eng::ProgramSettings settings;
    settings.logTag = kLogTag;
    settings.activity = NativeBridge::hostActivity();
    eng::setProgramSettings(settings);
    eng::Files& files = eng::Files::getInstance();
    files.setResourceRoots({storage + "/Resources"});
    files.setWritablePath(storage);

    eng::Application* app = eng::Application::getInstance();
    if (app == nullptr) {
        __android_log_print(ANDROID_LOG_ERROR, kLogTag, "cannot start: no application");
        return 1;
    }
    eng::PlatformOptions options;
    options.title = AppDelegate::kWindowTitle;
    // The activity's surface is the whole screen, whatever is asked.
    options.widthPixels = AppDelegate::kWindowWidthPixels;
    options.heightPixels = AppDelegate::kWindowHeightPixels;
    std::string error;
    std::unique_ptr<eng::Platform> platform = eng::Platform::create(options, *app, error);
    if (!platform) {
        __android_log_print(ANDROID_LOG_ERROR, kLogTag, "cannot start: %s", error.c_str());
        return 1;
    }
    platform->launch();
    // The one loop every program runs, which ends with the app's end hook.
    platform->run([] { return true; }, [] {});
    // Returning would leave the process to the system, which may keep it and
    // call main() again; the back key on the title means the game is over.
    platform.reset();
    std::exit(0);
}
