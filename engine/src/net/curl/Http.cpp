// Asynchronous HTTP GETs. Provides HttpClient; needs libcurl (its multi
// interface, driven by one worker thread) and the reference counting of owners.
//
// Only the worker touches curl handles once a request is queued; the main
// thread only queues jobs and collects finished ones under the mutex, so
// handlers never run on the worker.
#include "engine/Http.h"

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/Files.h"
#include "engine/Log.h"
#include "engine/Quote.h"

namespace eng {

namespace {

// The worker waits at most this long for network activity before looking at
// the queue again; new requests and the destructor wake it sooner.
constexpr int kPollMs = 1000;
constexpr long kMaxRedirects = 5;

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Whether `text` holds a PEM certificate block: base64 between its two
// markers, decoding to a DER sequence. curl would only find out, request by
// request, that a file of anything else trusts nothing.
bool holdsPemCertificate(const std::string& text) {
    static const std::string begin = "-----BEGIN CERTIFICATE-----";
    static const std::string end = "-----END CERTIFICATE-----";
    static const std::string base64 =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t from = text.find(begin); from != std::string::npos;
         from = text.find(begin, from + 1)) {
        const size_t bodyStart = from + begin.size();
        const size_t bodyEnd = text.find(end, bodyStart);
        if (bodyEnd == std::string::npos) return false;
        std::string body;
        bool clean = true;
        for (size_t i = bodyStart; i < bodyEnd && clean; ++i) {
            const char c = text[i];
            if (base64.find(c) != std::string::npos || c == '=') {
                body += c;
            } else {
                clean = c == '\n' || c == '\r' || c == ' ' || c == '\t';
            }
        }
        // A DER SEQUENCE starts with 0x30, which base64 writes as 'M'.
        if (clean && body.size() >= 4 && body[0] == 'M') return true;
    }
    return false;
}

bool readWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream data;
    data << in.rdbuf();
    out = data.str();
    return !in.bad();
}

// Where this libcurl looks for the system's trusted certificates.
std::string systemCaFile() {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return "";
    char* path = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &path);
    std::string result = path != nullptr ? path : "";
    curl_easy_cleanup(easy);
    return result;
}

}  // namespace

struct HttpClient::Job {
    unsigned long long id = 0;
    HttpRequest request;
    HttpResponse response;
    std::shared_ptr<const std::string> caBundle;
    CURL* easy = nullptr;
    bool overCap = false;
    char errorText[CURL_ERROR_SIZE] = {};

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* job = static_cast<Job*>(user);
        size_t bytes = size * count;
        if (job->response.body.size() + bytes > job->request.maxBodyBytes) {
            job->overCap = true;
            return 0;  // anything but `bytes` aborts the transfer
        }
        job->response.body.append(data, bytes);
        return bytes;
    }

    // Verification stays on in every build: a strip from an impostor is worse than none.
    bool configure() {
        easy = curl_easy_init();
        if (easy == nullptr) return false;
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // A transfer dropped at exit forgets its name lookup instead of
        // waiting for it: offline, the system's resolver can take seconds.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        // Anything in clear text could be altered on the way, so neither an
        // address nor a redirect may leave HTTPS.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
        // Refuses a declared length over the cap before any of the body arrives.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(request.maxBodyBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Job::onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        if (caBundle) {
            curl_blob blob{const_cast<char*>(caBundle->data()), caBundle->size(), CURL_BLOB_COPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        }
        return true;
    }

    void complete(CURLcode result) {
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.statusCode);
        curl_easy_cleanup(easy);
        easy = nullptr;
        response.succeeded =
            result == CURLE_OK && response.statusCode >= 200 && response.statusCode <= 299;
        if (response.succeeded) {
            if (!request.processOnWorker) return;
            // The worker must outlive a bad body: a throw here would end the game.
            try {
                response.processed = request.processOnWorker(response.body);
            } catch (const std::exception& failure) {
                response.error = failure.what();
            }
            return;
        }
        response.body.clear();
        if (overCap || result == CURLE_FILESIZE_EXCEEDED) {
            response.error = "body over " + std::to_string(request.maxBodyBytes) + " bytes";
        } else if (result != CURLE_OK) {
            response.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
        } else {
            response.error = "HTTP status " + std::to_string(response.statusCode);
        }
    }
};

struct HttpClient::Backend {
    void workerLoop();
    void startTransfers(CURLM* multi);
    void finishTransfer(CURLM* multi, CURL* easy, CURLcode result);
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::deque<std::unique_ptr<Job>> queued_, done_;
    std::vector<std::unique_ptr<Job>> running_;  // worker thread only
    size_t inFlight_ = 0;
    std::thread worker_;
    CURLM* multi_ = nullptr;  // woken by send and the destructor
    bool stopping_ = false;
    // The system's trusted certificates followed by the extra file's; empty
    // when there is no extra file and libcurl's defaults apply as they are.
    std::shared_ptr<const std::string> caBundle_;
};

HttpClient& HttpClient::getInstance() {
    static HttpClient instance;
    return instance;
}

// libcurl (and OpenSSL under it) registers its own exit-time clean-up when
// first set up. Doing that here, before this object is complete, makes our
// destructor run first, so the worker stops while TLS still works.
HttpClient::HttpClient() : backend_(std::make_unique<Backend>()) { initCurlOnce(); }

HttpClient::~HttpClient() {
    if (!backend_->worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(backend_->mutex_);
        backend_->stopping_ = true;
    }
    curl_multi_wakeup(backend_->multi_);
    backend_->worker_.join();
    curl_multi_cleanup(backend_->multi_);
    // Owners of unfinished requests keep their reference: at exit, releasing
    // them would run node destructors after the renderer and caches are gone.
}

void HttpClient::send(HttpRequest request) {
    initCurlOnce();
    auto job = std::make_unique<Job>();
    job->id = keepHandler(request);
    job->request = std::move(request);
    std::lock_guard<std::mutex> lock(backend_->mutex_);
    job->caBundle = backend_->caBundle_;
    backend_->queued_.push_back(std::move(job));
    if (!backend_->worker_.joinable()) {
        backend_->multi_ = curl_multi_init();
        backend_->worker_ = std::thread(&Backend::workerLoop, backend_.get());
    }
    curl_multi_wakeup(backend_->multi_);
}

bool HttpClient::setExtraCaFile(const std::string& path) {
    std::shared_ptr<const std::string> bundle;
    if (!path.empty()) {
        initCurlOnce();
        std::string extra, system, error;
        if (!Files::readBoundedFile(path, kMaxCaFileBytes, extra, error)) {
            log("HttpClient: cannot read the CA file %s: %s", quoteForMessage(path).c_str(),
                error.c_str());
        } else if (!holdsPemCertificate(extra)) {
            log("HttpClient: the CA file %s holds no PEM certificate",
                quoteForMessage(path).c_str());
        } else {
            // A missing system bundle just leaves the extra certificate alone.
            readWholeFile(systemCaFile(), system);
            bundle = std::make_shared<const std::string>(system + "\n" + extra);
        }
    }
    std::lock_guard<std::mutex> lock(backend_->mutex_);
    backend_->caBundle_ = std::move(bundle);
    return path.empty() || backend_->caBundle_ != nullptr;
}

void HttpClient::dispatchCompleted() {
    // Most frames have nothing to hand over, and even an empty deque
    // allocates: look before making one, since steady frames must not allocate.
    {
        std::lock_guard<std::mutex> lock(backend_->mutex_);
        if (backend_->done_.empty()) return;
    }
    std::deque<std::unique_ptr<Job>> finished;
    {
        std::lock_guard<std::mutex> lock(backend_->mutex_);
        finished.swap(backend_->done_);
    }
    // Outside the lock: a handler may well send the next request.
    for (auto& job : finished) {
        handOver(job->id, job->response);
    }
}

size_t HttpClient::getPendingCount() const {
    std::lock_guard<std::mutex> lock(backend_->mutex_);
    return backend_->queued_.size() + backend_->inFlight_;
}

void HttpClient::waitIdle() {
    Backend& b = *backend_;
    std::unique_lock<std::mutex> lock(b.mutex_);
    b.idle_.wait(lock, [&b] { return b.queued_.empty() && b.inFlight_ == 0; });
}

void HttpClient::Backend::workerLoop() {
    CURLM* multi = multi_;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) break;
        }
        startTransfers(multi);
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE) {
                finishTransfer(multi, message->easy_handle, message->data.result);
            }
        }
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    for (auto& job : running_) {
        curl_multi_remove_handle(multi, job->easy);
        curl_easy_cleanup(job->easy);
    }
    running_.clear();
}

void HttpClient::Backend::startTransfers(CURLM* multi) {
    std::deque<std::unique_ptr<Job>> starting;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        starting.swap(queued_);
        inFlight_ += starting.size();
    }
    for (auto& job : starting) {
        if (!job->configure()) {
            job->response.error = "cannot create a transfer";
            std::lock_guard<std::mutex> lock(mutex_);
            done_.push_back(std::move(job));
            --inFlight_;
            idle_.notify_all();
            continue;
        }
        curl_multi_add_handle(multi, job->easy);
        running_.push_back(std::move(job));
    }
}

void HttpClient::Backend::finishTransfer(CURLM* multi, CURL* easy, CURLcode result) {
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if ((*it)->easy != easy) continue;
        std::unique_ptr<Job> job = std::move(*it);
        running_.erase(it);
        curl_multi_remove_handle(multi, job->easy);
        job->complete(result);
        std::lock_guard<std::mutex> lock(mutex_);
        done_.push_back(std::move(job));
        --inFlight_;
        idle_.notify_all();
        return;
    }
}

}  // namespace eng
