#include "JvmFixture.h"

#include <jvmti.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "BuildSettings.h"
#include "NativeBridge.h"
#include "engine/Jni.h"
#include "engine/Log.h"
#include "engine/ProgramSettings.h"

namespace {

std::mutex gOutputMutex;
std::string gOutput;

// Heap-walk access for counting local references; null when the JVM offers none.
jvmtiEnv* gJvmti = nullptr;

// The tag the counting thread's Thread object carries during a count, so its
// roots can be told from every other thread's.
constexpr jlong kCountingThreadTag = 1;

// The JVM prints its -Xcheck:jni warnings through this hook instead of
// straight to stdout; they are kept for the test and echoed for a human.
jint JNICALL captureOutput(FILE* stream, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char buffer[4096];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    {
        std::lock_guard<std::mutex> lock(gOutputMutex);
        gOutput += buffer;
    }
    std::vfprintf(stream ? stream : stderr, format, copy);
    va_end(copy);
    return length;
}

JavaVM* startJvm() {
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + JNI_TEST_CLASSPATH;
        JavaVMOption options[] = {
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {classPath.data(), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&captureOutput)},
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
        };
        JavaVMInitArgs init{};
        init.version = JNI_VERSION_1_8;
        init.nOptions = sizeof options / sizeof options[0];
        init.options = options;
        init.ignoreUnrecognized = JNI_FALSE;
        JavaVM* created = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &init) != JNI_OK) {
            return static_cast<JavaVM*>(nullptr);
        }
        return created;
    }();
    return vm;
}

// Tagging objects is what FollowReferences needs; it can be added while the
// JVM runs, so no agent has to be loaded at start-up.
jvmtiEnv* startHeapWalks(JavaVM* vm) {
    static jvmtiEnv* jvmti = [vm] {
        jvmtiEnv* made = nullptr;
        if (vm->GetEnv(reinterpret_cast<void**>(&made), JVMTI_VERSION_1_2) != JNI_OK) {
            return static_cast<jvmtiEnv*>(nullptr);
        }
        jvmtiCapabilities wanted{};
        wanted.can_tag_objects = 1;
        if (made->AddCapabilities(&wanted) != JVMTI_ERROR_NONE) {
            made->DisposeEnvironment();
            return static_cast<jvmtiEnv*>(nullptr);
        }
        return made;
    }();
    return jvmti;
}

// Counts the JNI local roots of the tagged thread. Nothing below a root is
// followed: only the roots themselves are counted.
jint JNICALL countLocalRoot(jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo* info,
                            jlong /*classTag*/, jlong /*referrerClassTag*/, jlong /*size*/,
                            jlong* /*tag*/, jlong* /*referrerTag*/, jint /*length*/, void* count) {
    if (kind == JVMTI_HEAP_REFERENCE_JNI_LOCAL && info != nullptr &&
        info->jni_local.thread_tag == kCountingThreadTag) {
        ++*static_cast<int*>(count);
    }
    return 0;
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The JVM lives until the process ends (JNI allows no second one), so what
// it still holds then is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libjvm.so\n"; }
#endif

void JvmTest::SetUp() {
    JavaVM* vm = startJvm();
    ASSERT_NE(vm, nullptr) << "JNI_CreateJavaVM failed";
    eng::Jni::setJavaVM(vm);
    // As the phone's program tells the engine's host which activity to call.
    eng::ProgramSettings settings;
    settings.activity = NativeBridge::hostActivity();
    eng::setProgramSettings(settings);
    gJvmti = startHeapWalks(vm);
    ASSERT_EQ(vm->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_6), JNI_OK);
    eng::setLogSink([this](const std::string& line) { log_.push_back(line); });
    env_->CallStaticVoidMethod(host(), hostMethod("reset", "()V"));
    check("reset");
    forgetJvmOutput();
}

void JvmTest::TearDown() {
    eng::setLogSink(nullptr);
    if (!env_) return;
    EXPECT_FALSE(env_->ExceptionCheck()) << "a Java exception was left pending";
    env_->ExceptionClear();
    EXPECT_EQ(jvmOutput(), "") << "the JVM reported a problem during the test";
}

jclass JvmTest::host() {
    static jclass global = [this] {
        jclass local = env_->FindClass(BuildSettings::kHostClassPath);
        check("FindClass of the stand-in host");
        auto made = static_cast<jclass>(env_->NewGlobalRef(local));
        env_->DeleteLocalRef(local);
        return made;
    }();
    return global;
}

jmethodID JvmTest::hostMethod(const char* name, const char* signature) {
    jmethodID id = env_->GetStaticMethodID(host(), name, signature);
    check(name);
    return id;
}

void JvmTest::check(const char* what) {
    if (!env_->ExceptionCheck()) return;
    env_->ExceptionDescribe();
    env_->ExceptionClear();
    ADD_FAILURE() << "Java exception in " << what;
}

int JvmTest::callCount() {
    const jint count = env_->CallStaticIntMethod(host(), hostMethod("callCount", "()I"));
    check("callCount");
    return count;
}

std::string JvmTest::method(int call) {
    auto name = static_cast<jstring>(
        env_->CallStaticObjectMethod(host(), hostMethod("method", "(I)Ljava/lang/String;"), call));
    check("method");
    if (!name) return "";
    const char* chars = env_->GetStringUTFChars(name, nullptr);
    std::string result = chars ? chars : "";
    if (chars) env_->ReleaseStringUTFChars(name, chars);
    env_->DeleteLocalRef(name);
    return result;
}

std::vector<std::string> JvmTest::args(int call) {
    const jint count = env_->CallStaticIntMethod(host(), hostMethod("argCount", "(I)I"), call);
    check("argCount");
    std::vector<std::string> result;
    for (jint arg = 0; arg < count; ++arg) {
        auto bytes = static_cast<jbyteArray>(
            env_->CallStaticObjectMethod(host(), hostMethod("argUtf8", "(II)[B"), call, arg));
        check("argUtf8");
        if (!bytes) break;
        std::string text(static_cast<size_t>(env_->GetArrayLength(bytes)), '\0');
        env_->GetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()),
                                 reinterpret_cast<jbyte*>(text.data()));
        check("GetByteArrayRegion");
        env_->DeleteLocalRef(bytes);
        result.push_back(std::move(text));
    }
    return result;
}

void JvmTest::throwOnceIn(const char* name) {
    jstring text = env_->NewStringUTF(name);
    check("NewStringUTF");
    env_->CallStaticVoidMethod(host(), hostMethod("throwOnceIn", "(Ljava/lang/String;)V"), text);
    check("throwOnceIn");
    env_->DeleteLocalRef(text);
}

int JvmTest::javaThreadCount() {
    const jint count = env_->CallStaticIntMethod(host(), hostMethod("threadCount", "()I"));
    check("threadCount");
    return count;
}

int JvmTest::localReferenceCount() {
    if (!gJvmti) {
        ADD_FAILURE() << "no JVMTI environment to count local references with";
        return -1;
    }
    // The thread's own handle is a local reference too; it is gone before the walk.
    jthread self = nullptr;
    if (gJvmti->GetCurrentThread(&self) != JVMTI_ERROR_NONE || !self) {
        ADD_FAILURE() << "GetCurrentThread failed";
        return -1;
    }
    const jvmtiError tagged = gJvmti->SetTag(self, kCountingThreadTag);
    env_->DeleteLocalRef(self);
    if (tagged != JVMTI_ERROR_NONE) {
        ADD_FAILURE() << "SetTag failed: " << tagged;
        return -1;
    }
    jvmtiHeapCallbacks callbacks{};
    callbacks.heap_reference_callback = &countLocalRoot;
    int count = 0;
    const jvmtiError walked = gJvmti->FollowReferences(0, nullptr, nullptr, &callbacks, &count);
    if (walked != JVMTI_ERROR_NONE) {
        ADD_FAILURE() << "FollowReferences failed: " << walked;
        return -1;
    }
    return count;
}

std::string JvmTest::jvmOutput() {
    std::lock_guard<std::mutex> lock(gOutputMutex);
    return gOutput;
}

void JvmTest::forgetJvmOutput() {
    std::lock_guard<std::mutex> lock(gOutputMutex);
    gOutput.clear();
}

bool JvmTest::logged(const std::string& part) const {
    for (const std::string& line : log_) {
        if (line.find(part) != std::string::npos) return true;
    }
    return false;
}
