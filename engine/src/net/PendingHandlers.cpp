// The main-thread half of every HTTP client (libcurl on the desktop, fetch in
// a browser, the fuzz targets' offline one): a sent request's handler and
// owner wait here by job number until the request is over or abandoned.
#include "engine/Http.h"
#include "engine/RefCounted.h"

namespace eng {

unsigned long long HttpClient::keepHandler(HttpRequest& request) {
    if (request.owner != nullptr) request.owner->retain();
    const unsigned long long id = ++nextJobId_;
    pending_[id] = Pending{request.owner, std::move(request.onComplete)};
    request.owner = nullptr;
    request.onComplete = nullptr;
    return id;
}

void HttpClient::handOver(unsigned long long id, const HttpResponse& response) {
    auto found = pending_.find(id);
    if (found == pending_.end()) return;  // abandoned
    Pending pending = std::move(found->second);
    pending_.erase(found);
    if (pending.onComplete) pending.onComplete(response);
    if (pending.owner != nullptr) pending.owner->release();
}

void HttpClient::abandonAll() {
    std::unordered_map<unsigned long long, Pending> abandoned;
    abandoned.swap(pending_);
    for (auto& entry : abandoned) {
        if (entry.second.owner != nullptr) entry.second.owner->release();
    }
}

}  // namespace eng
