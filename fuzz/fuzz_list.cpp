// The promotion list as the server might send it: any bytes at all are read
// as the HTTP worker reads a list and reach the strip's list handler as a
// successful answer. Tiles it places are handed
// their (failed) icon answers too, so their handlers run on every input.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "AppDelegate.h"
#include "IconAd.h"
#include "engine/Http.h"
#include "engine/RefCounted.h"
#include "engine/SceneManager.h"

namespace {

bool setUp() {
    AppDelegate::startWithoutPlatform();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUp();
    (void)ready;
    IconAd* strip = IconAd::create();
    if (strip == nullptr) return 0;
    strip->retain();
    eng::HttpResponse response;
    response.succeeded = true;
    response.statusCode = 200;
    response.body.assign(reinterpret_cast<const char*>(data), size);
    // As the HTTP worker would have read it.
    response.processed = IconAd::readList(response.body);
    // Every run draws the same random numbers, so a finding replays exactly.
    srand48(1);
    strip->onHttpRequest(&eng::HttpClient::getInstance(), response);
    eng::HttpClient::getInstance().dispatchCompleted();
    strip->release();
    eng::FrameReleasePool::getInstance().drain();
    return 0;
}
