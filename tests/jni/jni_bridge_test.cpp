// NativeBridge through the phone's host against the stand-in activity on a
// real JVM.
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "BuildSettings.h"
#include "Constants.h"
#include "JvmFixture.h"
#include "NativeBridge.h"
#include "engine/Jni.h"

namespace {

// One row of the table below: the bridge operation to run, the host method it must reach and the
// strings that method must receive. Empty args means the host method takes none.
struct HostCall {
    const char* method;
    std::function<void()> call;
    std::vector<std::string> args;
};

// Cycles through the four operations by the remainder of index, so indices 0 to 3 run each once
// and 10000 consecutive ones run each 2500 times.
void callEach(int index) {
    switch (index % 4) {
        case 0:
            NativeBridge::showBrowser(BuildSettings::kMakerStoreUrl);
            break;
        case 1:
            NativeBridge::showAll();
            break;
        case 2:
            NativeBridge::hideAll();
            break;
        default:
            NativeBridge::btnTweete(kTweetTitleText, "Retina/twitter_title.png");
            break;
    }
}

}  // namespace

using BridgeTest = JvmTest;

TEST_F(BridgeTest, EachOperationCallsItsHostMethodWithItsArgumentsInOrder) {
    const HostCall calls[] = {
        {"showBrowser",
         [] { NativeBridge::showBrowser(BuildSettings::kMakerStoreUrl); },
         {BuildSettings::kMakerStoreUrl}},
        {"showAllJNI", [] { NativeBridge::showAll(); }, {}},
        {"hideAllJNI", [] { NativeBridge::hideAll(); }, {}},
        {"btnTweete",
         [] { NativeBridge::btnTweete(kTweetTitleText, "Retina/twitter_title.png"); },
         {kTweetTitleText, "Retina/twitter_title.png"}},
        {"btnTweete",
         [] { NativeBridge::btnTweete(kTweetClearText, "Retina/twitter_clear.png"); },
         {kTweetClearText, "Retina/twitter_clear.png"}},
        // The host's method has no field for an address: the text stays exactly the post's.
        {"btnTweete",
         [] {
             NativeBridge::btnTweete(kTweetClearText, "Retina/twitter_clear.png",
                                     "https://web.example/index.html#run=AQ9T");
         },
         {kTweetClearText, "Retina/twitter_clear.png"}},
    };
    for (const HostCall& c : calls) c.call();

    ASSERT_EQ(callCount(), static_cast<int>(std::size(calls)));
    for (int i = 0; i < callCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(method(i), calls[i].method);
        EXPECT_EQ(args(i), calls[i].args);
    }
}

TEST_F(BridgeTest, StringsReachJavaIntact) {
    // The expected strings are UTF-8 as args() returns them: a byte that is no valid UTF-8 arrives
    // as U+FFFD, which is EF BF BD, and a null pointer arrives as an empty string. The literals
    // are split after \xFF because a hex escape would otherwise take the following b as another
    // digit.
    const struct {
        const char* name;
        const char* input;
        std::string seenByJava;
    } cases[] = {
        {"reserved characters", "https://example.com/?q=a b&c=\"d\"#e",
         "https://example.com/?q=a b&c=\"d\"#e"},
        {"Japanese", "ゲームクリア！！\n#ミロタ", "ゲームクリア！！\n#ミロタ"},
        {"emoji beyond the BMP", "\xF0\x9F\xAA\x82 \xF0\x9F\x98\x80",
         "\xF0\x9F\xAA\x82 \xF0\x9F\x98\x80"},
        {"invalid byte",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"sequence cut off at the end", "end\xE3\x81", "end\xEF\xBF\xBD"},
        {"empty", "", ""},
        {"null pointer", nullptr, ""},
    };
    // The same input goes into both parameters, so each conversion is checked in both positions.
    for (const auto& c : cases) NativeBridge::btnTweete(c.input, c.input);

    ASSERT_EQ(callCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < callCount(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(args(i), (std::vector<std::string>{cases[i].seenByJava, cases[i].seenByJava}));
    }
}

// Counted inside the frame: popping it would free whatever the calls left.
// The frame has room for the counter's own short-lived reference.
TEST_F(BridgeTest, TenThousandCallsInOneNativeFrameLeaveNoLocalReferences) {
    constexpr int kCalls = 10000;
    ASSERT_EQ(env()->PushLocalFrame(16), JNI_OK);
    // Taken inside the frame, so whatever the thread already held is in both counts and drops out
    // of the comparison. One reference left per call would make the second count 10000 higher.
    const int before = localReferenceCount();
    for (int i = 0; i < kCalls; ++i) callEach(i);
    const int after = localReferenceCount();
    // Popped before the assertions, since a failing ASSERT returns at once and would leave the
    // frame pushed for the tests that follow.
    env()->PopLocalFrame(nullptr);

    // A count that failed is -1, and two failed counts would compare equal.
    ASSERT_GE(before, 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(callCount(), kCalls);
}

// The counter the check above relies on sees references left behind, one by
// one, in the same kind of frame.
TEST_F(BridgeTest, TheCounterSeesLocalReferencesLeftBehind) {
    constexpr int kKept = 100;
    const int outside = localReferenceCount();
    // Room for the 100 kept strings plus a margin for the handle localReferenceCount() creates for
    // itself.
    ASSERT_EQ(env()->PushLocalFrame(kKept + 16), JNI_OK);
    const int before = localReferenceCount();
    // The returned references are dropped on purpose; only popping the frame releases them.
    for (int i = 0; i < kKept; ++i) env()->NewStringUTF("kept");
    const int after = localReferenceCount();
    env()->PopLocalFrame(nullptr);

    ASSERT_GE(before, 0);
    EXPECT_EQ(after - before, kKept);
    EXPECT_EQ(localReferenceCount(), outside) << "popping the frame frees them";
}

// What -Xcheck:jni finds besides leaks reaches the fixture, which fails any
// test the JVM printed something in: here a JNI call made right after a Java
// call, without looking for its exception first.
TEST_F(BridgeTest, TheCheckersFindingsReachTheFixture) {
    // Uses the raw environment, because the fixture's helpers look for an exception after their
    // calls and would hide the mistake being provoked.
    jclass host = env()->FindClass(BuildSettings::kHostClassPath);
    ASSERT_NE(host, nullptr);
    jmethodID count = env()->GetStaticMethodID(host, "callCount", "()I");
    ASSERT_NE(count, nullptr);
    // No ExceptionCheck follows, so the NewStringUTF on the next line is the call the checker
    // objects to.
    env()->CallStaticIntMethod(host, count);
    env()->DeleteLocalRef(env()->NewStringUTF("unchecked"));
    // Nothing was really thrown; the checker complains about the omitted check alone.
    EXPECT_FALSE(env()->ExceptionCheck());
    env()->DeleteLocalRef(host);

    EXPECT_NE(jvmOutput(), "");
    // TearDown expects the captured output to be empty, so the provoked warning has to be dropped
    // here.
    forgetJvmOutput();
}

// Each round makes three calls: one to learn the host method's name, one that throws and one that
// must work again. The throwing call leaves no record, so in the first round the count goes 0, 1,
// 1, 2, and the next round starts from 2.
TEST_F(BridgeTest, AHostMethodThatThrowsIsLoggedClearedAndTheNextCallWorks) {
    for (int i = 0; i < 4; ++i) {
        const int before = callCount();
        callEach(i);
        // Records count from zero, so the old count is the index of the newest one.
        const std::string name = method(before);
        ASSERT_EQ(callCount(), before + 1);
        SCOPED_TRACE(name);

        throwOnceIn(name.c_str());
        callEach(i);
        EXPECT_FALSE(env()->ExceptionCheck());
        // The log is kept for the whole test, but the name in front keeps an earlier round's line
        // from satisfying this one.
        EXPECT_TRUE(
            logged(name + " threw: java.lang.IllegalStateException: stand-in host refuses"));
        EXPECT_EQ(callCount(), before + 1);

        callEach(i);
        EXPECT_EQ(callCount(), before + 2);
    }
}

TEST_F(BridgeTest, ACallFromAnUnattachedThreadAttachesItAndDetachesItAfter) {
    const int javaThreads = javaThreadCount();
    // The join guarantees that the call and the thread's own clean-up are over before the record
    // and the thread count are read.
    std::thread([] { NativeBridge::showAll(); }).join();

    ASSERT_EQ(callCount(), 1);
    EXPECT_EQ(method(0), "showAllJNI");
    EXPECT_EQ(javaThreadCount(), javaThreads);
}

// The phone's program hands the VM over before the game runs; a call made
// without one reaches nothing, says why, and the game goes on.
TEST_F(BridgeTest, WithoutAJavaVmACallIsLoggedAndDoesNothing) {
    eng::Jni::setJavaVM(nullptr);
    NativeBridge::showAll();
    NativeBridge::btnTweete(kTweetTitleText, "Retina/twitter_title.png");

    EXPECT_TRUE(logged("Jni: no Java VM"));
    EXPECT_EQ(callCount(), 0);
}

TEST_F(BridgeTest, AnAddressThatIsNotAWebPageNeverReachesTheActivity) {
    const char* const urls[] = {"file:///data/data/x", "intent:#Intent;end", "https://", nullptr};
    for (const char* url : urls) {
        const std::string shown = url ? url : "";
        SCOPED_TRACE(shown);
        NativeBridge::showBrowser(url);
        EXPECT_TRUE(logged("NativeBridge: refused to open \"" + shown + "\""));
    }
    EXPECT_EQ(callCount(), 0);
}

namespace {

// The JNI signatures of every static void method named in `source`.
std::map<std::string, std::string> declaredSignatures(const std::string& path) {
    // A file that cannot be opened gives an empty text and so an empty map, which the test reports
    // as a missing method.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    // A type not listed is written as a question mark and its name, so an int parameter gives
    // (?int)V, which matches no real signature.
    const std::map<std::string, std::string> descriptors = {{"String", "Ljava/lang/String;"}};
    const std::regex method(R"(static\s+void\s+(\w+)\s*\(([^)]*)\))");
    // Captures the type and passes over an optional final and the parameter's name: "final String
    // url" yields String.
    const std::regex parameter(R"((?:final\s+)?(\w+)\s+\w+)");
    std::map<std::string, std::string> found;
    for (std::sregex_iterator m(source.begin(), source.end(), method), end; m != end; ++m) {
        std::string signature = "(";
        // A named copy, because the iterator below keeps pointing into the string it searches.
        const std::string params = (*m)[2];
        for (std::sregex_iterator p(params.begin(), params.end(), parameter); p != end; ++p) {
            const auto known = descriptors.find((*p)[1]);
            signature += known == descriptors.end() ? "?" + (*p)[1].str() : known->second;
        }
        // Overloads share one key, so the last one in the source is kept.
        found[(*m)[1]] = signature + ")V";
    }
    return found;
}

}  // namespace

// The activity cannot be compiled here, so its source is held to the same
// four signatures the stand-in is built with.
TEST(HostActivitySource, DeclaresTheBridgeMethodsLikeTheStandIn) {
    const std::map<std::string, std::string> bridge = {
        {"showBrowser", "(Ljava/lang/String;)V"},
        {"showAllJNI", "()V"},
        {"hideAllJNI", "()V"},
        {"btnTweete", "(Ljava/lang/String;Ljava/lang/String;)V"},
    };
    const std::string activity = std::string(QUIB_SOURCE_DIR) + "/programs/android/app/src/main/java/" +
                                 BuildSettings::kHostClassPath + ".java";
    const auto inActivity = declaredSignatures(activity);
    const auto inStandIn = declaredSignatures(JNI_TEST_STAND_IN_SOURCE);
    for (const auto& [name, signature] : bridge) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(inActivity.count(name)) << activity;
        EXPECT_EQ(inActivity.at(name), signature);
        ASSERT_TRUE(inStandIn.count(name));
        EXPECT_EQ(inStandIn.at(name), signature);
    }
}
