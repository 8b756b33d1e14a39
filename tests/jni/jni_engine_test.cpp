// The JNI bridge: the UTF-8 to UTF-16 conversion, and lookups that fail.
#include "BuildSettings.h"
#include "JvmFixture.h"
#include "engine/Jni.h"
#include "engine/Log.h"

TEST(Utf8ToUtf16, ConvertsAnyBytes) {
    // One U+FFFD stands for the longest run that could still have begun a valid sequence. E3 81
    // followed by x is one such run and gives one mark, while in ED A0 80 the A0 may not follow
    // ED, so each of the three bytes gets its own.
    const struct {
        const char* name;
        // A view with an explicit length carries the embedded NUL; made from a plain literal it
        // would end at the a.
        std::string_view utf8;
        std::u16string utf16;
    } cases[] = {
        {"ascii", "quib", u"quib"},
        {"two bytes", "\xC3\xA9", u"\u00E9"},
        {"three bytes", "\xE3\x81\x82", u"\u3042"},
        {"four bytes make a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"embedded NUL", std::string_view("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"stray continuation byte",
         "a\x80"
         "b",
         u"a\uFFFDb"},
        {"bytes that never start a sequence", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"overlong two-byte slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut off, then ascii", "\xE3\x81x", u"\uFFFDx"},
        {"cut off four-byte at the end", "\xF0\x9F\x98", u"\uFFFD"},
        {"lead byte followed by a lead byte", "\xC3\xC3\xA9", u"\uFFFD\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(eng::Jni::utf8ToUtf16(c.utf8), c.utf16);
    }
}

// Needs no JVM, so it does not use the fixture and has to set and remove the log sink itself.
TEST(JniWithoutVm, LooksNothingUp) {
    std::vector<std::string> lines;
    eng::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    eng::Jni::setJavaVM(nullptr);
    eng::JniMethod info;
    EXPECT_FALSE(
        eng::Jni::findStaticMethod(info, BuildSettings::kHostClassPath, "showAllJNI", "()V"));
    EXPECT_EQ(info.env, nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"Jni: no Java VM"});
    // The sink refers to the local vector. Only EXPECT is used above, so a failure cannot skip
    // this line.
    eng::setLogSink(nullptr);
}

using JniTest = JvmTest;

TEST_F(JniTest, AFailedLookupLeavesNothingPendingAndSaysWhat) {
    // Kept in a named string because the table holds pointers into it.
    const std::string host = BuildSettings::kHostClassPath;
    const struct {
        const char* name;
        const char* classPath;
        const char* method;
        const char* signature;
        std::string logLine;
    } cases[] = {
        {"missing class", "no/such/Host", "showAllJNI", "()V", "Jni: class no/such/Host not found"},
        {"missing method", host.c_str(), "openStore", "()V",
         "Jni: static method " + host + ".openStore()V not found"},
        {"wrong signature", host.c_str(), "showBrowser", "()V",
         "Jni: static method " + host + ".showBrowser()V not found"},
        {"no class path", nullptr, "showAllJNI", "()V",
         "Jni: lookup without a class, method or signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        eng::JniMethod info;
        EXPECT_FALSE(eng::Jni::findStaticMethod(info, c.classPath, c.method, c.signature));
        // Holds even when the class was found and only the method was missing, so a caller has no
        // reference to release after a failure.
        EXPECT_EQ(info.classId, nullptr);
        EXPECT_EQ(info.methodId, nullptr);
        // A failed JNI lookup raises a Java exception, and left pending it would spoil the lookup
        // of the next row.
        EXPECT_FALSE(env()->ExceptionCheck());
        EXPECT_TRUE(logged(c.logLine));
    }
}

TEST_F(JniTest, ALookupHandsBackTheThreadsEnvAndALocalClassReference) {
    eng::JniMethod info;
    // An ASSERT, since the lines below use the class reference.
    ASSERT_TRUE(eng::Jni::findStaticMethod(info, BuildSettings::kHostClassPath, "showBrowser",
                                           "(Ljava/lang/String;)V"));
    EXPECT_EQ(info.env, env());
    EXPECT_NE(info.methodId, nullptr);
    // The reference is local and belongs to the caller, who has to delete it as done below.
    EXPECT_EQ(env()->GetObjectRefType(info.classId), JNILocalRefType);
    env()->DeleteLocalRef(info.classId);
}
