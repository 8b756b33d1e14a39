// An HTTP client for the fuzz targets: every request fails at once, on the
// next dispatch, exactly as an unreachable server would make it fail; no
// thread and no network.
#include "engine/Http.h"

#include <deque>

namespace eng {

struct HttpClient::Job {
    unsigned long long id = 0;
    HttpResponse response;
};

struct HttpClient::Backend {
    std::deque<std::unique_ptr<Job>> done_;
};

HttpClient::HttpClient() : backend_(std::make_unique<Backend>()) {}

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::getInstance() {
    static HttpClient instance;
    return instance;
}

void HttpClient::send(HttpRequest request) {
    auto job = std::make_unique<Job>();
    job->id = keepHandler(request);
    job->response.error = "offline";
    backend_->done_.push_back(std::move(job));
}

bool HttpClient::setExtraCaFile(const std::string&) { return true; }

void HttpClient::dispatchCompleted() {
    std::deque<std::unique_ptr<Job>> finished;
    finished.swap(backend_->done_);
    for (auto& job : finished) handOver(job->id, job->response);
}

size_t HttpClient::getPendingCount() const { return 0; }

void HttpClient::waitIdle() {}

}  // namespace eng
