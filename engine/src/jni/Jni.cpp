// The JNI bridge. Every function that can leave a Java exception behind is
// followed by a check here, so callers never run into "call made with an
// exception pending" and -Xcheck:jni stays quiet.
#include "engine/Jni.h"

#include <atomic>
#include <cstdint>
#include <limits>

#include "engine/Log.h"

namespace eng {

namespace {

std::atomic<JavaVM*> gJavaVM{nullptr};

// A thread we attached ourselves is detached when it ends; threads that were
// attached already (the VM's own, the one that created it) are left alone.
struct ThreadDetacher final {
    JavaVM* vm = nullptr;
    ~ThreadDetacher() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local ThreadDetacher tDetacher;

constexpr char16_t kReplacement = u'\uFFFD';

// Drops a pending exception without a word; for failures that get their own
// clearer log line.
void clearQuietly(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionClear();
}

std::string describe(JNIEnv* env, jthrowable thrown) {
    jclass type = env->GetObjectClass(thrown);
    jmethodID toString = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
    env->DeleteLocalRef(type);
    if (!toString) {
        clearQuietly(env);
        return "(no description)";
    }
    auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "(toString threw)";
    }
    if (!text) return "null";
    std::string result = "(unreadable)";
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (chars) {
        result = chars;
        env->ReleaseStringUTFChars(text, chars);
    } else {
        clearQuietly(env);
    }
    env->DeleteLocalRef(text);
    return result;
}

void appendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

// The JDK's jni.h takes the environment as void**, the NDK's as JNIEnv**;
// the member's own type says which.
template <typename EnvOut>
jint attachThread(JavaVM* vm, jint (JavaVM::*attach)(EnvOut**, void*), JNIEnv** env) {
    return (vm->*attach)(reinterpret_cast<EnvOut**>(env), nullptr);
}

}  // namespace

void Jni::setJavaVM(JavaVM* vm) { gJavaVM.store(vm); }

JavaVM* Jni::getJavaVM() { return gJavaVM.load(); }

JNIEnv* Jni::getEnv() {
    JavaVM* vm = getJavaVM();
    if (!vm) {
        log("Jni: no Java VM");
        return nullptr;
    }
    JNIEnv* env = nullptr;
    jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (status == JNI_OK) return env;
    if (status != JNI_EDETACHED) {
        log("Jni: GetEnv failed (%d)", static_cast<int>(status));
        return nullptr;
    }
    status = attachThread(vm, &JavaVM::AttachCurrentThread, &env);
    if (status != JNI_OK) {
        log("Jni: AttachCurrentThread failed (%d)", static_cast<int>(status));
        return nullptr;
    }
    tDetacher.vm = vm;
    return env;
}

bool Jni::findStaticMethod(JniMethod& info, const char* classPath, const char* methodName,
                           const char* signature) {
    info = JniMethod{};
    if (!classPath || !methodName || !signature) {
        log("Jni: lookup without a class, method or signature");
        return false;
    }
    JNIEnv* env = getEnv();
    if (!env) return false;
    // FindClass with someone else's exception pending would fail for the
    // wrong reason; say whose it was and start clean.
    clearException(env, "exception left pending before a lookup");
    jclass type = env->FindClass(classPath);
    if (!type) {
        clearQuietly(env);
        log("Jni: class %s not found", classPath);
        return false;
    }
    jmethodID method = env->GetStaticMethodID(type, methodName, signature);
    if (!method) {
        clearQuietly(env);
        env->DeleteLocalRef(type);
        log("Jni: static method %s.%s%s not found", classPath, methodName, signature);
        return false;
    }
    info.env = env;
    info.classId = type;
    info.methodId = method;
    return true;
}

jstring Jni::newString(JNIEnv* env, const char* utf8) {
    if (!env) return nullptr;
    const std::u16string text = utf8ToUtf16(utf8 ? utf8 : "");
    if (text.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
        log("Jni: string of %zu UTF-16 units is too long for Java", text.size());
        return nullptr;
    }
    jstring result = env->NewString(reinterpret_cast<const jchar*>(text.data()),
                                    static_cast<jsize>(text.size()));
    if (clearException(env, "NewString")) {
        if (result) env->DeleteLocalRef(result);
        return nullptr;
    }
    return result;
}

bool Jni::clearException(JNIEnv* env, const char* context) {
    if (!env || !env->ExceptionCheck()) return false;
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    const std::string text = describe(env, thrown);
    env->DeleteLocalRef(thrown);
    log("Jni: %s: %s", context ? context : "", text.c_str());
    return true;
}

std::u16string Jni::utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i++];
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        // The allowed range of the second byte shuts out overlong forms,
        // surrogates (ED A0..BF) and values past U+10FFFF in one place.
        int trailing = 0;
        uint32_t cp = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            trailing = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trailing = 2;
            cp = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trailing = 3;
            cp = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            out.push_back(kReplacement);
            continue;
        }
        bool complete = true;
        for (int k = 0; k < trailing; ++k) {
            if (i >= size || bytes[i] < low || bytes[i] > high) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (bytes[i++] & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        // On a break, the byte that did not fit starts the next sequence.
        if (!complete) {
            out.push_back(kReplacement);
            continue;
        }
        appendCodePoint(out, cp);
    }
    return out;
}

}  // namespace eng
