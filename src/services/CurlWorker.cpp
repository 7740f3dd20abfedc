/*
 * Runs queued HTTP requests one after another on a single thread. submit() puts a job in the queue
 * under the mutex and wakes run(), which performs it with the lock released and posts the handler
 * with its response to the main thread. The stop flag is read by the loop and by curl's progress
 * callback, so the destructor can end both a waiting and a transferring thread.
 */
#include "services/CurlWorker.h"

#include <curl/curl.h>

#include <memory>

namespace hilo::services {

namespace {

struct Sink {
  std::string* body;
  std::size_t max;
  std::size_t bytes = 0;
  bool over = false;
};

// Returning a count other than the one received makes curl fail the transfer. With a limit of 100
// and 80 bytes held, a block of 30 sets `bytes` to 110 and is refused; exactly 100 would pass.
size_t write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  sink->bytes += n;
  if (sink->body->size() + n > sink->max) {
    sink->over = true;
    return 0;  // curl stops the transfer
  }
  sink->body->append(data, n);
  return n;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;  // non-zero aborts
}

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlWorker::CurlWorker(MainThreadPost post, CurlOptions options)
    : post_(std::move(post)), options_(options) {
  // Must come before the thread starts, since run() creates a curl handle at once.
  initialiseCurl();
  thread_ = std::thread([this] { run(); });
}

CurlWorker::~CurlWorker() {
  {
    // The flag is set under the lock although it is atomic: otherwise the worker could test it,
    // miss the notification and then sleep forever.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  // Joined with the lock released, because the worker needs the mutex to wake up.
  thread_.join();
}

void CurlWorker::submit(HttpRequest request, std::function<void(const HttpResponse&)> done) {
  // Counted before the job is queued; a fast handler could otherwise decrement the unsigned count
  // below zero.
  ++*unanswered_;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(
        {std::move(request), [done = std::move(done), count = unanswered_](const HttpResponse& r) {
           // The count drops after the handler returns, so one that submits again takes it from 1
           // to 2 and back to 1, not through 0.
           done(r);
           --*count;
         }});
  }
  wake_.notify_one();
}

void CurlWorker::run() {
  // One handle for every transfer keeps connections alive between calls.
  CURL* curl = curl_easy_init();
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    HttpResponse response;
    if (curl)
      response = perform(curl, job.request);
    else
      response.error = "the HTTP client could not start";
    // A transfer that ended during shutdown is dropped here, so its handler is not posted.
    if (stopping_) break;
    post_([done = std::move(job.done), response = std::move(response)] { done(response); });
  }
  if (curl) curl_easy_cleanup(curl);
}

HttpResponse CurlWorker::perform(void* handle, const HttpRequest& request) {
  CURL* curl = handle;
  // Clears the previous request's options, such as its POST body, but keeps the open connections.
  curl_easy_reset(curl);
  HttpResponse response;
  Sink sink{&response.body, request.maxBytes};
  char errorText[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const auto& h : request.headers) {
    // Append returns the list's head, usually the same pointer as before. Ownership is therefore
    // released before the reset, which would otherwise free the list still in use. On failure the
    // old list stays owned and is freed on return.
    curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
    if (!grown) {
      response.error = "out of memory";
      return response;
    }
    (void)headers.release();
    headers.reset(grown);
  }
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps curl from using signals for timeouts, which does not work in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, options_.timeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  // Progress reporting is off by default, and without it the callback that aborts on shutdown
  // would not be called.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &stopping_);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (request.followRedirects) {
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Curl does not copy the body, so the request must live until the transfer ends; the explicit
    // size lets it hold zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  }
  const CURLcode code = curl_easy_perform(curl);
  response.bytes = sink.bytes;
  // Tested before `code`, since stopping in write() also shows up as a curl error with a less
  // helpful text.
  if (sink.over) {
    response.body.clear();
    response.error = "the answer is longer than " + std::to_string(request.maxBytes) + " bytes";
    return response;
  }
  if (code != CURLE_OK) {
    response.body.clear();
    response.error = errorText[0] ? errorText : curl_easy_strerror(code);
    return response;
  }
  // Reached for any status, so a 404 is a completed transfer here.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  response.transferred = true;
  return response;
}

}  // namespace hilo::services
