// A real JVM for the bridge tests: started once per process (JNI allows no
// second one) with -Xcheck:jni and the stand-in host on its class path.
// Everything the JVM itself prints is captured, and anything it prints
// during a test fails that test: the checker's findings are not matched by
// their wording, which changes between JDK builds.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <string>
#include <vector>

class JvmTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    JNIEnv* env() const { return env_; }

    // --- the stand-in host's record ---
    int callCount();
    std::string method(int call);
    // Each argument as Java's own UTF-8 encoding of the string it received.
    std::vector<std::string> args(int call);
    void throwOnceIn(const char* method);
    int javaThreadCount();

    // The JNI local references this thread holds right now, in every local
    // frame, counted from the JVM's heap roots (-1 when it cannot be counted).
    int localReferenceCount();

    // What the JVM printed since the test began, and a way to accept it.
    static std::string jvmOutput();
    static void forgetJvmOutput();

    bool logged(const std::string& part) const;

  private:
    jclass host();
    jmethodID hostMethod(const char* name, const char* signature);
    // Fails the test on a Java exception left by our own probing.
    void check(const char* what);

    JNIEnv* env_ = nullptr;
    std::vector<std::string> log_;
};
