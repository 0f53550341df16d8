// One HTTP GET through libcurl, in the calling thread, cancellable: the
// transfer is driven in slices of at most 50 ms and dropped as soon as the
// abort flag is set.
#pragma once

#include <atomic>
#include <string>

#include "platform/com/hresult.h"

namespace vantrel::cddb {

struct HttpOptions {
  std::string agent = "Tunebay 3.0";
  std::string proxy;  // "host:port", or empty for a direct connection
  int timeoutSeconds = 30;
  size_t maxBody = 32768;  // bytes kept; the rest is received and dropped
  // Ends the transfer once maxBody bytes are in, instead of receiving the
  // rest (for answers of which only the beginning counts).
  bool stopAtMax = false;
};

// Timeouts and proxy of the Internet settings (for every HTTP request the player
// makes). *proxy_missing: the proxy is on but has no host.
class ISettings;
HttpOptions HttpOptionsFromSettings(const ISettings& settings, bool* proxy_missing);

// S_OK with the body of a 2xx answer (redirects are followed); kServerError
// for another HTTP status; kConnectionError with `error_text` set for a
// transport failure (refused, time-out, TLS, too many redirects) and
// without it for an empty body; E_ABORT once cancelled.
HRESULT HttpGet(const std::string& url, const HttpOptions& options,
                const std::atomic<bool>* abort, std::string* body, std::string* error_text);

}  // namespace vantrel::cddb
