// The phone's host: the activity's static methods (ProgramSettings::activity),
// called over JNI on the calling thread. Each call looks its method up
// afresh, makes its Java strings, calls, and releases every local reference
// before returning, so a call can be made any number of times in one native
// frame. A method the activity lacks is logged by the lookup and skipped.
#include <array>
#include <initializer_list>
#include <string>

#include "engine/Host.h"
#include "engine/Jni.h"
#include "engine/Log.h"
#include "engine/ProgramSettings.h"
#include "platform/common/FileThreadHost.h"

namespace eng {

namespace {

constexpr size_t kMostStringArgs = 2;

// Java exceptions thrown by the activity are logged and cleared here: one
// failed share sheet must not take the app down with it.
void callActivity(const std::string& method, const char* signature,
                  std::initializer_list<const char*> args) {
    JniMethod info;
    if (!Jni::findStaticMethod(info, getProgramSettings().activity.classPath.c_str(),
                               method.c_str(), signature)) {
        return;
    }
    std::array<jstring, kMostStringArgs> made{};
    std::array<jvalue, kMostStringArgs> values{};
    size_t count = 0;
    for (const char* arg : args) {
        jstring string = count < made.size() ? Jni::newString(info.env, arg) : nullptr;
        if (!string) break;
        made[count] = string;
        values[count].l = string;
        ++count;
    }
    if (count == args.size()) {
        info.env->CallStaticVoidMethodA(info.classId, info.methodId, values.data());
        Jni::clearException(info.env, (method + " threw").c_str());
    }
    for (size_t i = 0; i < count; ++i) info.env->DeleteLocalRef(made[i]);
    info.env->DeleteLocalRef(info.classId);
}

const ActivityMethods& activity() { return getProgramSettings().activity; }

class AndroidHost final : public FileThreadHost {
  public:
    void openAddress(const std::string& url) override {
        callActivity(activity().openAddress, "(Ljava/lang/String;)V", {url.c_str()});
    }
    // The activity's post takes a text and a picture: the address goes last in the text.
    // The activity's method has no field for an address, and the post's text
    // stays as the game wrote it: the address goes nowhere.
    void sharePost(const std::string& text, const std::string& picture,
                   const std::string&) override {
        callActivity(activity().sharePost, "(Ljava/lang/String;Ljava/lang/String;)V",
                     {text.c_str(), picture.c_str()});
    }
    void setViewsShown(bool shown) override {
        callActivity(shown ? activity().showViews : activity().hideViews, "()V", {});
    }
    bool mayQuit() const override { return true; }
    // The activity opens addresses itself.
    void setAddressOpener(std::string) override {}
};

}  // namespace

Host& Host::getInstance() {
    static AndroidHost host;
    return host;
}

}  // namespace eng
