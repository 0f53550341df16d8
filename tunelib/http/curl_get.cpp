// The HTTP module's one entry: a GET through libcurl, driven in slices of
// 50 ms so that the abort flag ends it promptly.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <strings.h>

#include "tunelib/cddb/lookup.h"
#include "tunelib/http/http_module.h"

namespace vantrel::cddb {
namespace {

struct Sink {
  std::string* body;
  size_t maxBody;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t bytes = size * count;
  size_t room = sink->maxBody > sink->body->size() ? sink->maxBody - sink->body->size() : 0;
  sink->body->append(data, bytes < room ? bytes : room);
  if (sink->body->size() >= sink->maxBody) return 0;  // enough: curl stops receiving
  return bytes;
}

bool IsHttps(const std::string& url) { return ::strncasecmp(url.c_str(), "https://", 8) == 0; }

// Milliseconds the request may take: its own limit, cut to what is left of
// the exchange; 0 when nothing is left.
long TimeLimitMs(const HttpOptions& options) {
  long limit = static_cast<long>(options.timeoutSeconds) * 1000;
  if (options.deadline != std::chrono::steady_clock::time_point{}) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        options.deadline - std::chrono::steady_clock::now());
    limit = std::min(limit, std::max(0L, static_cast<long>(left.count())));
  }
  return limit;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

void Configure(CURL* easy, const std::string& url, const HttpOptions& options, long limit_ms, Sink* sink,
               char* error_buffer) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, options.agent.c_str());
  // An empty proxy also keeps curl from taking one from the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, options.proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // What was asked for encrypted stays encrypted: no redirect from https to
  // http, which would send the request (and the e-mail address in it) in
  // the clear. From http, a move to https is fine.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(url) ? "https" : "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limit_ms);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, limit_ms);
  if (!options.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
}

}  // namespace
}  // namespace vantrel::cddb

extern "C" __attribute__((visibility("default"))) HRESULT TunehttpGet(
    const std::string& url, const vantrel::cddb::HttpOptions& options, const std::atomic<bool>* abort,
    std::string* body, std::string* error_text) {
  using namespace vantrel::cddb;
  InitCurlOnce();
  body->clear();
  auto aborted = [abort] { return abort != nullptr && abort->load(); };
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) return kConnectionError;
  const long limit_ms = TimeLimitMs(options);
  if (limit_ms <= 0) {
    *error_text = "The server did not answer in time.";
    return kConnectionError;
  }
  Sink sink{body, options.maxBody};
  char error_buffer[CURL_ERROR_SIZE] = {};
  Configure(easy.get(), url, options, limit_ms, &sink, error_buffer);
  curl_multi_add_handle(multi.get(), easy.get());

  CURLcode done = CURLE_OK;
  bool finished = false;
  while (!finished) {
    if (aborted()) break;
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      done = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
      if (message->msg == CURLMSG_DONE) {
        done = message->data.result;
        finished = true;
      }
    }
    if (!finished) curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
  }
  long status = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(multi.get(), easy.get());

  if (aborted()) return E_ABORT;
  const bool full = done == CURLE_WRITE_ERROR && body->size() >= options.maxBody;
  if (done == CURLE_UNSUPPORTED_PROTOCOL && IsHttps(url)) {
    *error_text = "The server redirected the request to an address without https; it was not sent there.";
    return kConnectionError;
  }
  if (done != CURLE_OK && !full) {
    *error_text = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(done);
    return kConnectionError;
  }
  if (status < 200 || status > 299) return kServerError;
  if (body->empty()) return kConnectionError;
  return S_OK;
}
