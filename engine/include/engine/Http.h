// Asynchronous HTTP GETs: libcurl on one worker thread, completion handlers
// on the main thread (run by the scene manager at the start of a frame).
// HTTPS only, redirects included, with certificate verification always on;
// connect and total timeouts and a body-size cap apply to every request.
#pragma once

#include <any>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace eng {

class RefCounted;

struct HttpResponse {
    bool succeeded = false;  // transfer completed and status 200..299
    long statusCode = 0;     // 0 when no answer arrived
    std::string body;        // empty unless succeeded
    std::string error;       // why it failed, for the log
    std::any processed;      // what HttpRequest::processOnWorker made of the body
};

struct HttpRequest {
    std::string url;
    size_t maxBodyBytes = 1 << 20;  // a longer body fails the request
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 15000;
    // Retained from send until the handler has run, so the handler may use it.
    RefCounted* owner = nullptr;
    std::function<void(const HttpResponse&)> onComplete;
    // Runs on the worker thread after a successful transfer, before the
    // handler: work too slow for a frame, such as decoding a picture. It must
    // touch nothing but the body it is given.
    std::function<std::any(const std::string& body)> processOnWorker;
};

class HttpClient final {
  public:
    static HttpClient& getInstance();
    ~HttpClient();
    // Queues the request; never blocks on the network.
    void send(HttpRequest request);
    // A PEM certificate trusted besides the system's; "" for none. Read at
    // once (a regular file of at most kMaxCaFileBytes holding a PEM
    // certificate); a file that cannot be read or holds none is logged, the
    // system's store alone is trusted and the result is false. Applies to
    // requests sent afterwards.
    static constexpr size_t kMaxCaFileBytes = 1 << 20;
    bool setExtraCaFile(const std::string& path);
    // Runs the handlers of finished requests; main thread only.
    void dispatchCompleted();
    // Requests queued or in flight.
    size_t getPendingCount() const;
    // Blocks until the worker has finished everything; for shutdown and tools.
    void waitIdle();
    // Forgets every request not handed over yet: its handler never runs and
    // its owner is released now. Main thread only; for the end of the scene
    // graph, while the owners can still be destroyed safely.
    void abandonAll();

  private:
    HttpClient();
    struct Job;
    // What only the main thread touches of a sent request, by job number.
    struct Pending {
        RefCounted* owner = nullptr;
        std::function<void(const HttpResponse&)> onComplete;
    };
    std::unordered_map<unsigned long long, Pending> pending_;
    unsigned long long nextJobId_ = 0;
    // Takes the request's handler and owner (retained) into pending_; returns its job number.
    unsigned long long keepHandler(HttpRequest& request);
    // Runs the handler of job `id` and releases its owner, unless it was abandoned.
    void handOver(unsigned long long id, const HttpResponse& response);
    void workerLoop();
    void startTransfers(void* multi);
    void finishTransfer(void* multi, void* easy, int result);
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::unique_ptr<Job>> queued_, done_;
    std::vector<std::unique_ptr<Job>> running_;  // worker thread only
    size_t inFlight_ = 0;
    std::thread worker_;
    void* multi_ = nullptr;  // CURLM*, woken by send and the destructor
    bool stopping_ = false;
    // The system's trusted certificates followed by the extra file's; empty
    // when there is no extra file and libcurl's defaults apply as they are.
    std::shared_ptr<const std::string> caBundle_;
};

}  // namespace eng
