// One worker thread that runs HTTP transfers with libcurl, one at a time, and hands each answer
// to the main thread. TLS peers are verified; answers are cut off past a size limit.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hilo::services {

// Queues work for the main thread (the engine's post).
using MainThreadPost = std::function<void(std::function<void()>)>;

struct HttpRequest {
  std::string method = "GET";  // GET or POST
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // POST only
  std::size_t maxBytes = 1 << 20;    // answers longer than this fail
  bool followRedirects = false;
};

struct HttpResponse {
  bool transferred = false;  // an answer arrived in full (any status)
  long status = 0;
  std::string body;
  std::size_t bytes = 0;  // body bytes received, also of a failed transfer
  std::string error;      // why the transfer failed
};

struct CurlOptions {
  long connectTimeoutSeconds = 10;
  long timeoutSeconds = 30;
};

class CurlWorker {
 public:
  explicit CurlWorker(MainThreadPost post, CurlOptions options = {});
  // Aborts the transfer in flight and drops queued ones; their handlers never run.
  ~CurlWorker();
  CurlWorker(const CurlWorker&) = delete;
  CurlWorker& operator=(const CurlWorker&) = delete;

  // `done` runs on the main thread, through the post function.
  void submit(HttpRequest request, std::function<void(const HttpResponse&)> done);
  // Requests submitted whose handler has not run yet: queued, in flight, or answered and waiting
  // for the main thread. A handler that submits again keeps the count above zero.
  std::size_t unanswered() const { return *unanswered_; }

 private:
  struct Job {
    HttpRequest request;
    std::function<void(const HttpResponse&)> done;
  };
  void run();
  HttpResponse perform(void* curl, const HttpRequest& request);

  MainThreadPost post_;
  CurlOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::shared_ptr<bool> alive_;  // the browser's fetch edition: false once the worker is gone
  // Shared with the handlers posted to the main thread, which may outlive the worker.
  std::shared_ptr<std::atomic<std::size_t>> unanswered_ =
      std::make_shared<std::atomic<std::size_t>>(0);
};

}  // namespace hilo::services
