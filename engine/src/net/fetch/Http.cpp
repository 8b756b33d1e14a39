// Asynchronous HTTP GETs in a web browser, through the browser's own fetch
// (emscripten_fetch), which does TLS and certificate checks itself. The
// browser calls back on the main thread between frames; finished requests
// wait in the backend's `done_` so handlers still run at the start of a
// frame, as on the other platforms.
//
// The body cap is checked as the bytes arrive and again on completion. This
// toolchain's fetch cannot abort a transfer in flight without freeing the
// record the browser still writes into, so a body over the cap is still
// received before it is refused.
#include "engine/Http.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <exception>

#include "engine/Log.h"
#include "engine/Quote.h"

namespace eng {

struct HttpClient::Job {
    unsigned long long id = 0;
    HttpRequest request;
    HttpResponse response;
    bool overCap = false;
};

struct HttpClient::Backend {
    std::deque<std::unique_ptr<Job>> done_;
    size_t inFlight_ = 0;
};

HttpClient& HttpClient::getInstance() {
    static HttpClient instance;
    return instance;
}

HttpClient::HttpClient() : backend_(std::make_unique<Backend>()) {}

// Nothing runs after the page goes away; owners of unfinished requests keep
// their reference until the scene graph abandons them, as on the desktop.
HttpClient::~HttpClient() = default;

namespace {

// The list and its icons come over TLS only, as on the desktop; the browser
// itself keeps an https page from being redirected to plain http.
bool isHttps(const std::string& url) {
    static const std::string scheme = "https://";
    return url.size() > scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

void HttpClient::send(HttpRequest request) {
    auto job = std::make_unique<Job>();
    job->id = keepHandler(request);
    job->request = std::move(request);
    if (!isHttps(job->request.url)) {
        job->response.error = "not an https address: " + quoteForMessage(job->request.url);
        backend_->done_.push_back(std::move(job));
        return;
    }

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // The browser has no separate connect timeout; the total one covers it.
    attr.timeoutMSecs = static_cast<unsigned long>(job->request.totalTimeoutMs);
    attr.userData = job.get();
    attr.onprogress = [](emscripten_fetch_t* fetch) {
        Job* job = static_cast<Job*>(fetch->userData);
        if (fetch->totalBytes > job->request.maxBodyBytes) job->overCap = true;
    };
    auto finish = [](emscripten_fetch_t* fetch) {
        std::unique_ptr<Job> job(static_cast<Job*>(fetch->userData));
        HttpResponse& response = job->response;
        response.statusCode = fetch->status;
        if (fetch->numBytes > job->request.maxBodyBytes) job->overCap = true;
        response.succeeded =
            fetch->readyState == 4 && fetch->status >= 200 && fetch->status <= 299 && !job->overCap;
        if (response.succeeded) {
            response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
            // The page has no worker thread: the work runs here, between
            // frames, bounded by the body cap and the work's own limits.
            if (job->request.processOnWorker) {
                try {
                    response.processed = job->request.processOnWorker(response.body);
                } catch (const std::exception& failure) {
                    response.error = failure.what();
                }
            }
        } else if (job->overCap) {
            response.error = "body over " + std::to_string(job->request.maxBodyBytes) + " bytes";
        } else if (fetch->status == 0) {
            // Refused, unreachable, timed out or blocked by the browser (CORS).
            response.statusCode = 0;
            response.error = "no answer from " + job->request.url;
        } else {
            response.error = "HTTP status " + std::to_string(fetch->status);
        }
        emscripten_fetch_close(fetch);
        HttpClient& client = HttpClient::getInstance();
        --client.backend_->inFlight_;
        client.backend_->done_.push_back(std::move(job));
    };
    attr.onsuccess = finish;
    attr.onerror = finish;
    ++backend_->inFlight_;
    const std::string url = job->request.url;
    // From here the browser owns the job until `finish` takes it back.
    Job* released = job.release();
    if (emscripten_fetch(&attr, url.c_str()) == nullptr) {
        --backend_->inFlight_;
        released->response.error = "cannot start a fetch";
        backend_->done_.emplace_back(released);
    }
}

// The browser's own trust store decides; there is nothing to add to it.
bool HttpClient::setExtraCaFile(const std::string& path) {
    if (!path.empty()) {
        log("HttpClient: the browser checks certificates; %s ignored",
            quoteForMessage(path).c_str());
    }
    return path.empty();
}

void HttpClient::dispatchCompleted() {
    if (backend_->done_.empty()) return;
    std::deque<std::unique_ptr<Job>> finished;
    finished.swap(backend_->done_);
    // A handler may well send the next request.
    for (auto& job : finished) {
        handOver(job->id, job->response);
    }
}

size_t HttpClient::getPendingCount() const { return backend_->inFlight_; }

// The browser finishes requests only between turns of its event loop, so
// there is no waiting here; what is done is done.
void HttpClient::waitIdle() {}

}  // namespace eng
