// One HTTP GET through libcurl, in the calling thread, cancellable: the
// transfer is driven in slices of at most 50 ms and dropped as soon as the
// abort flag is set.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "platform/com/hresult.h"

namespace vantrel::cddb {

struct HttpOptions {
  std::string agent = "Tunebay 3.0";
  std::string proxy;  // "host:port", or empty for a direct connection
  int timeoutSeconds = 30;
  // End of the whole exchange, when a caller makes several requests under
  // one time limit: a request still running then ends as timed out. None:
  // each request has timeoutSeconds of its own.
  std::chrono::steady_clock::time_point deadline{};
  // Bytes of the answer taken: the transfer ends there, the rest is never
  // received (a server may send without end).
  size_t maxBody = 32768;
  // PEM certificates to trust for https instead of the system's (a gateway
  // with a certificate authority of its own); empty: the system's.
  std::string caFile;
};

// Timeouts and proxy of the Internet settings (for every HTTP request the player
// makes). *proxy_missing: the proxy is on but has no host.
class ISettings;
HttpOptions HttpOptionsFromSettings(const ISettings& settings, bool* proxy_missing);

// S_OK with the body of a 2xx answer, its first maxBody bytes for a longer
// one. Redirects are followed, from an https address only to https ones.
// kServerError for another HTTP status; kConnectionError with `error_text`
// set for a transport failure (refused, time-out, TLS, too many redirects, a
// redirect to an unencrypted address) and without it for an empty body;
// E_ABORT once cancelled.
HRESULT HttpGet(const std::string& url, const HttpOptions& options,
                const std::atomic<bool>* abort, std::string* body, std::string* error_text);

}  // namespace vantrel::cddb
