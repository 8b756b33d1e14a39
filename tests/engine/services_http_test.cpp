// The HTTP client against a real HTTPS server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "../support/Wait.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/RefCounted.h"
#include "services_test_util.h"

namespace {

using services_test::HttpsServer;
using services_test::TempDir;

// Sends whole requests through the shared HTTP client to a local server that each test starts for
// itself. A request goes out with send, waitIdle blocks until nothing is pending, and
// dispatchCompleted then runs the handlers on the calling thread. The fixture's fetch wraps these
// three steps, and tests about the steps themselves call them one by one. The client is a
// singleton, so each test sets the CA file it needs before it sends.
class Owner final : public eng::RefCounted {};

// Built from the path the compiler was given for this source, so the source tree must still be in
// place at run time; a relative path would resolve only from the directory the build used.
std::string scriptPath() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/../../tools/promo-server/promo_server.py";
}

class HttpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_.write("hello.txt", "hello, strip");
        // 4000 bytes is over the cap of 1000 in one test and exactly at the cap in another; change
        // the three together.
        root_.write("big.bin", std::string(4000, 'x'));
        // A fatal failure in SetUp makes googletest skip the test body, so no test sends to a port
        // that is not there.
        ASSERT_GT(server_.port(), 0) << "the test server did not start";
    }

    void trustServer() { eng::HttpClient::getInstance().setExtraCaFile(certs_.file("cert.pem")); }

    // Sends one request and returns its response once the handler has run.
    eng::HttpResponse fetch(eng::HttpRequest request) {
        eng::HttpResponse result;
        bool ran = false;
        // Writes to fetch's own locals by reference, so it has to run before fetch returns; the
        // waitIdle and dispatchCompleted below see to that. It also replaces any onComplete the
        // caller had set.
        request.onComplete = [&](const eng::HttpResponse& response) {
            result = response;
            ran = true;
        };
        auto& client = eng::HttpClient::getInstance();
        client.send(std::move(request));
        client.waitIdle();
        client.dispatchCompleted();
        // EXPECT and not ASSERT, because googletest's fatal assertions return from the function
        // and so need one that returns void.
        EXPECT_TRUE(ran);
        return result;
    }

    // Declared before server_, whose arguments read both paths. Members are destroyed in reverse
    // order, so the server object goes first and its directories after it.
    TempDir root_, certs_;
    HttpsServer server_{scriptPath(),
                        {"--port", "0", "--root", root_.path(), "--dir", certs_.path()}};
};

// The owner's reference count tells the story: 1 from new, 2 once send has taken its own
// reference, still 2 inside the handler, and 1 again after dispatchCompleted.
TEST_F(HttpTest, SuccessRunsTheHandlerOnlyInDispatchOnTheMainThreadAndHoldsTheOwner) {
    trustServer();
    auto& client = eng::HttpClient::getInstance();
    auto* owner = new Owner;
    bool ran = false;
    std::thread::id handlerThread;
    eng::HttpResponse got;
    eng::HttpRequest request;
    request.url = server_.url("/hello.txt");
    request.owner = owner;
    request.onComplete = [&](const eng::HttpResponse& response) {
        ran = true;
        got = response;
        handlerThread = std::this_thread::get_id();
        EXPECT_EQ(owner->getReferenceCount(), 2) << "the owner must live through its handler";
    };
    client.send(std::move(request));
    EXPECT_EQ(owner->getReferenceCount(), 2);
    // After this the transfer is over and nothing is pending, yet the handler has still not run;
    // only the dispatch below may run it.
    client.waitIdle();
    EXPECT_EQ(client.getPendingCount(), 0u);
    EXPECT_FALSE(ran) << "a finished request must wait for dispatchCompleted";

    client.dispatchCompleted();
    ASSERT_TRUE(ran);
    EXPECT_EQ(handlerThread, std::this_thread::get_id());
    EXPECT_TRUE(got.succeeded) << got.error;
    EXPECT_EQ(got.statusCode, 200);
    EXPECT_EQ(got.body, "hello, strip");
    EXPECT_EQ(owner->getReferenceCount(), 1);
    // With nothing left to hand over, a second dispatch must not release the owner again, which
    // would take the count from 1 to 0 and destroy it.
    client.dispatchCompleted();
    EXPECT_EQ(owner->getReferenceCount(), 1) << "a handler runs once";
    owner->release();
}

// Ending the scene graph abandons what is still in flight: the owner goes at
// once, while it can still be destroyed safely, and the late answer is dropped.
TEST_F(HttpTest, AbandonedRequestsReleaseTheirOwnersAndNeverRunTheirHandlers) {
    trustServer();
    auto& client = eng::HttpClient::getInstance();
    auto* owner = new Owner;
    bool ran = false;
    eng::HttpRequest request;
    // The delayed answer keeps the request in flight while abandonAll is called.
    request.url = server_.url("/delay/1/hello.txt");
    request.owner = owner;
    request.onComplete = [&](const eng::HttpResponse&) { ran = true; };
    client.send(std::move(request));
    ASSERT_EQ(owner->getReferenceCount(), 2);

    client.abandonAll();
    EXPECT_EQ(owner->getReferenceCount(), 1);
    // These two calls give a late answer its chance to run the handler or release the owner a
    // second time; the count of 1 afterwards shows that neither happened.
    client.waitIdle();
    client.dispatchCompleted();
    EXPECT_FALSE(ran);
    EXPECT_EQ(owner->getReferenceCount(), 1);
    owner->release();
}

// A failed response still carries the status the server sent: a body over the cap fails with 200,
// and a certificate refused before any HTTP answer leaves 0.
TEST_F(HttpTest, FailuresReportNoBody) {
    struct Case {
        const char* name;
        std::string path;
        size_t cap;
        bool trusted;
        long status;
    };
    // With a declared length the client can refuse before reading the body; without one it can
    // only find out by counting the bytes as they arrive.
    const Case cases[] = {
        {"not found", "/missing.txt", 1 << 20, true, 404},
        {"declared length over the cap", "/big.bin", 1000, true, 200},
        {"undeclared length over the cap", "/nolength/big.bin", 1000, true, 200},
        {"certificate not trusted", "/hello.txt", 1 << 20, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on every pass because the client is shared: the trust given for the first three
        // cases would otherwise carry over to the last.
        eng::HttpClient::getInstance().setExtraCaFile(c.trusted ? certs_.file("cert.pem") : "");
        eng::HttpRequest request;
        request.url = server_.url(c.path);
        request.maxBodyBytes = c.cap;
        eng::HttpResponse response = fetch(std::move(request));
        EXPECT_FALSE(response.succeeded);
        EXPECT_TRUE(response.body.empty());
        EXPECT_FALSE(response.error.empty());
        EXPECT_EQ(response.statusCode, c.status);
    }
}

// The cap is the largest size allowed, not the first one refused: 4000 bytes pass a cap of 4000.
TEST_F(HttpTest, BodyExactlyAtTheCapSucceeds) {
    trustServer();
    eng::HttpRequest request;
    request.url = server_.url("/big.bin");
    request.maxBodyBytes = 4000;
    eng::HttpResponse response = fetch(std::move(request));
    EXPECT_TRUE(response.succeeded) << response.error;
    EXPECT_EQ(response.body.size(), 4000u);
}

TEST_F(HttpTest, OnlyHttpsIsFetchedRedirectsIncluded) {
    trustServer();
    // Serves the same root without TLS, so hello.txt does exist there and a failure comes from the
    // scheme, not from a missing file.
    HttpsServer plain{scriptPath(),
                      {"--port", "0", "--root", root_.path(), "--dir", certs_.path(), "--plain"}};
    ASSERT_GT(plain.port(), 0);
    const std::string clearText = "http://127.0.0.1:" + std::to_string(plain.port()) + "/hello.txt";
    std::string secret = root_.write("secret.txt", "local file");
    for (const std::string& url :
         {clearText, server_.url("/redirect/" + clearText), "file://" + secret,
          std::string("ftp://127.0.0.1/x"), std::string("gopher://127.0.0.1/x")}) {
        SCOPED_TRACE(url);
        eng::HttpRequest request;
        request.url = url;
        eng::HttpResponse response = fetch(std::move(request));
        EXPECT_FALSE(response.succeeded);
        EXPECT_TRUE(response.body.empty());
    }
    eng::HttpRequest redirected;
    // The counterpart to the refused redirect above: the same route works when its target is
    // HTTPS, so it was the target's scheme that failed there.
    redirected.url = server_.url("/redirect/" + server_.url("/hello.txt"));
    EXPECT_TRUE(fetch(std::move(redirected)).succeeded) << "a redirect within HTTPS is followed";
}

// The worker's processing runs off the main thread, only for a success, and
// its result reaches the handler.
TEST_F(HttpTest, ProcessingOnTheWorkerHandsItsResultToTheHandler) {
    trustServer();
    for (const char* path : {"/hello.txt", "/missing.txt"}) {
        SCOPED_TRACE(path);
        // A default-made id stands for no thread, and it stays that way if the processing is never
        // called.
        std::thread::id processedOn;
        eng::HttpRequest request;
        request.url = server_.url(path);
        request.processOnWorker = [&processedOn](const std::string& body) -> std::any {
            processedOn = std::this_thread::get_id();
            return body.size();
        };
        eng::HttpResponse response = fetch(std::move(request));
        // The pointer form of any_cast gives null for an empty any instead of throwing, and it
        // matches only the exact type stored, here the size_t from body.size(). For "hello, strip"
        // that is 12.
        const size_t* size = std::any_cast<size_t>(&response.processed);
        if (response.succeeded) {
            ASSERT_NE(size, nullptr);
            EXPECT_EQ(*size, 12u);
            EXPECT_NE(processedOn, std::this_thread::get_id());
        } else {
            EXPECT_EQ(size, nullptr);
            EXPECT_EQ(processedOn, std::thread::id());
        }
    }
}

// The server would answer, successfully, long after the wait's bound: only
// the request's own timeout can end it in time, and as a failure.
TEST_F(HttpTest, SlowServerTimesOutWhileTheMainThreadRuns) {
    trustServer();
    auto& client = eng::HttpClient::getInstance();
    bool ran = false;
    eng::HttpResponse got;
    eng::HttpRequest request;
    request.url =
        server_.url("/delay/" + std::to_string(harness::kHangBound.count() * 2) + "/hello.txt");
    // In milliseconds, while the delay in the URL is in seconds.
    request.totalTimeoutMs = 600;
    request.onComplete = [&](const eng::HttpResponse& response) {
        ran = true;
        got = response;
    };
    client.send(std::move(request));
    EXPECT_EQ(client.getPendingCount(), 1u) << "send must not wait for the answer";

    // Frames that hand nothing over while the request is out: a dispatch that
    // waited for the transfer would run the handler at the first one.
    int framesWhileWaiting = 0;
    const bool ended =
        harness::waitUntil([&] { return ran; },
                           [&] {
                               client.dispatchCompleted();
                               if (!ran) ++framesWhileWaiting;
                               // About one frame at 60 a second. A timeout of 600 ms leaves room
                               // for some 37 such frames, so asking for more than one below allows
                               // for a slow machine.
                               std::this_thread::sleep_for(std::chrono::milliseconds(16));
                           });
    ASSERT_TRUE(ended) << "the request outlived its total timeout";
    EXPECT_FALSE(got.succeeded);
    EXPECT_GT(framesWhileWaiting, 1) << "frames must go on while the request waits";
}

TEST_F(HttpTest, UnreadableExtraCaFileIsLoggedAndTrustsNothingExtra) {
    std::vector<std::string> lines;
    eng::setLogSink([&](const std::string& line) { lines.push_back(line); });
    eng::HttpClient::getInstance().setExtraCaFile(certs_.file("no-such.pem"));
    // The sink refers to the local vector, so it is removed before that goes; it also keeps lines
    // logged by the fetch below out of the count.
    eng::setLogSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no-such.pem"), std::string::npos);

    eng::HttpRequest request;
    request.url = server_.url("/hello.txt");
    EXPECT_FALSE(fetch(std::move(request)).succeeded);
}

// A destructor that waited for the transfer would hold the exit until the
// request's timeout, set far past the wait's bound.
TEST_F(HttpTest, ExitWithARequestInFlightDoesNotWaitForIt) {
    trustServer();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const long beyondTheBound = harness::kHangBound.count() * 2;
        eng::HttpRequest request;
        request.url = server_.url("/delay/" + std::to_string(beyondTheBound) + "/hello.txt");
        // The bound is in seconds and this field in milliseconds, hence the factor of 1000.
        request.totalTimeoutMs = beyondTheBound * 1000;
        eng::HttpClient::getInstance().send(std::move(request));
        // Gives the transfer time to get under way before the exit.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // std::exit destroys static objects but does not unwind the stack or delete the fixture,
        // so the server and directories are left to the parent.
        std::exit(0);  // runs the client's destructor with the transfer still open
    }
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child still runs, so this polls until the child has
    // ended or the bound is reached.
    const bool reaped =
        harness::waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; });
    // A hung child is killed and then reaped, so that it outlives neither the test nor its failure
    // message.
    if (!reaped) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(reaped) << "the destructor hung on the open transfer";
    // A child ended by a signal would be reaped too; WIFEXITED tells that apart from a normal
    // exit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
