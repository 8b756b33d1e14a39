// The JNI bridge: the process's Java VM, the calling thread's JNIEnv, static
// method lookup and Java strings made from UTF-8. Needs only jni.h; the VM
// itself is handed in by whoever loaded us (the phone's platform layer, or a
// test that started a JVM). With no VM set, every lookup fails quietly.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace eng {

// What a successful lookup hands back. `classId` is a local reference that
// the caller deletes with env->DeleteLocalRef once the call is made.
struct JniMethod {
    JNIEnv* env = nullptr;
    jclass classId = nullptr;
    jmethodID methodId = nullptr;
};

class Jni final {
  public:
    Jni() = delete;

    // The VM is not owned; nullptr forgets it (and with it the JNI route).
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();

    // The calling thread's environment, attaching the thread to the VM if it
    // is not attached yet (a thread we attach is detached when it ends).
    // Null, logged, when there is no VM or the attach fails.
    static JNIEnv* getEnv();

    // Looks up a static method of the class at `classPath` ("a/b/Name").
    // True with `info` filled in; false, logged, with no Java exception
    // pending and no reference left behind, when the VM, the class or the
    // method is missing.
    static bool findStaticMethod(JniMethod& info, const char* classPath, const char* methodName,
                                 const char* signature);

    // A new Java string (local reference, the caller deletes it) holding
    // `utf8` exactly: NewStringUTF would want modified UTF-8, which differs
    // from real UTF-8 beyond the BMP, so this goes through UTF-16. A null
    // `utf8` gives "". Null, logged, with nothing pending, if Java refuses.
    static jstring newString(JNIEnv* env, const char* utf8);

    // If a Java exception is pending, logs it under `context` with its
    // toString() and clears it. True when there was one.
    static bool clearException(JNIEnv* env, const char* context);

    // UTF-8 to UTF-16. Each maximal ill-formed subsequence (stray
    // continuation byte, truncated or overlong sequence, surrogate, value
    // past U+10FFFF) becomes one U+FFFD, so any bytes convert.
    static std::u16string utf8ToUtf16(std::string_view utf8);
};

}  // namespace eng
