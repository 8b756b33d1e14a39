// An HTTP client for the fuzz targets: every request fails at once, on the
// next dispatch, exactly as an unreachable server would make it fail; no
// thread and no network.
#include "engine/Http.h"
#include "engine/RefCounted.h"

namespace eng {

struct HttpClient::Job {
    HttpRequest request;
    HttpResponse response;
};

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::getInstance() {
    static HttpClient instance;
    return instance;
}

void HttpClient::send(HttpRequest request) {
    if (request.owner != nullptr) request.owner->retain();
    auto job = std::make_unique<Job>();
    job->request = std::move(request);
    job->response.error = "offline";
    done_.push_back(std::move(job));
}

bool HttpClient::setExtraCaFile(const std::string&) { return true; }

void HttpClient::dispatchCompleted() {
    std::deque<std::unique_ptr<Job>> finished;
    finished.swap(done_);
    for (auto& job : finished) {
        if (job->request.onComplete) job->request.onComplete(job->response);
        if (job->request.owner != nullptr) job->request.owner->release();
    }
}

void HttpClient::abandonAll() {
    std::deque<std::unique_ptr<Job>> abandoned;
    abandoned.swap(done_);
    for (auto& job : abandoned) {
        if (job->request.owner != nullptr) job->request.owner->release();
    }
}

size_t HttpClient::getPendingCount() const { return 0; }

void HttpClient::waitIdle() {}

}  // namespace eng
