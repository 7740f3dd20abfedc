// The browser's edition of the HTTP worker: each transfer is one fetch() with the same request
// and answer shapes as the desktop's libcurl worker, so CurlHttp (the Http interface) and
// HttpBackend run unchanged. Answers arrive on the page's only thread and go through the post
// function like the desktop's.
#include <emscripten/fetch.h>

#include <cstring>
#include <memory>

#include "services/CurlWorker.h"

namespace hilo::services {

namespace {

struct Transfer {
  std::shared_ptr<bool> alive;
  MainThreadPost post;
  HttpRequest request;
  std::function<void(const HttpResponse&)> done;
  std::vector<std::string> headerText;  // kept alive while the fetch runs
  std::vector<const char*> headers;
};

void finish(emscripten_fetch_t* fetch) {
  std::unique_ptr<Transfer> t(static_cast<Transfer*>(fetch->userData));
  HttpResponse r;
  r.status = fetch->status;
  r.bytes = static_cast<std::size_t>(fetch->numBytes);
  if (fetch->status == 0) {
    // No answer at all: the network or the page's origin policy refused it.
    r.error = "no answer from " + t->request.url;
  } else if (r.bytes > t->request.maxBytes) {
    r.error = "answer over " + std::to_string(t->request.maxBytes) + " bytes";
  } else {
    r.transferred = true;
    r.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
  }
  emscripten_fetch_close(fetch);
  if (!*t->alive) return;
  auto done = std::move(t->done);
  t->post([done = std::move(done), r = std::move(r)] { done(r); });
}

}  // namespace

CurlWorker::CurlWorker(MainThreadPost post, CurlOptions options)
    : post_(std::move(post)), options_(options) {
  alive_ = std::make_shared<bool>(true);
}

CurlWorker::~CurlWorker() {
  // Transfers in flight finish, but their handlers never run.
  *alive_ = false;
}

void CurlWorker::submit(HttpRequest request, std::function<void(const HttpResponse&)> done) {
  auto t = std::make_unique<Transfer>();
  t->alive = alive_;
  t->post = post_;
  t->request = std::move(request);
  ++*unanswered_;
  t->done = [done = std::move(done), count = unanswered_](const HttpResponse& r) {
    done(r);
    --*count;
  };
  for (const auto& h : t->request.headers) {
    const auto colon = h.find(':');
    if (colon == std::string::npos) continue;
    std::string value = h.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    t->headerText.push_back(h.substr(0, colon));
    t->headerText.push_back(std::move(value));
  }
  for (const auto& s : t->headerText) t->headers.push_back(s.c_str());
  t->headers.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strncpy(attr.requestMethod, t->request.method.c_str(), sizeof attr.requestMethod - 1);
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.timeoutMSecs = static_cast<unsigned long>(options_.timeoutSeconds * 1000);
  attr.requestHeaders = t->headers.data();
  if (t->request.method == "POST") {
    attr.requestData = t->request.body.data();
    attr.requestDataSize = t->request.body.size();
  }
  attr.onsuccess = finish;
  attr.onerror = finish;
  const std::string url = t->request.url;
  attr.userData = t.release();
  emscripten_fetch(&attr, url.c_str());
}

}  // namespace hilo::services
