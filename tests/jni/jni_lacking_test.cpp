// A host activity from before posting existed: it has no btnTweete.
#include "Constants.h"
#include "JvmFixture.h"
#include "NativeBridge.h"

using LackingHostTest = JvmTest;

TEST_F(LackingHostTest, TheMissingMethodDoesNothingAndTheOthersStillWork) {
    NativeBridge::btnTweete(kTweetTitleText, "Retina/twitter_title.png");
    EXPECT_FALSE(env()->ExceptionCheck());
    EXPECT_EQ(callCount(), 0);
    EXPECT_TRUE(logged("btnTweete(Ljava/lang/String;Ljava/lang/String;)V not found"));

    // The missing method is called again between two that exist. Records 0 and 1 being showAllJNI
    // and hideAllJNI show that the failed lookup added no record and did not block the call after
    // it.
    NativeBridge::showAll();
    NativeBridge::btnTweete(kTweetClearText, "Retina/twitter_clear.png");
    NativeBridge::hideAll();

    ASSERT_EQ(callCount(), 2);
    EXPECT_EQ(method(0), "showAllJNI");
    EXPECT_EQ(method(1), "hideAllJNI");
}
