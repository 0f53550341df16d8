// Name lookup with a deadline and an abort flag. The system resolver blocks
// for as long as its own time-outs say (tens of seconds on a dead network),
// so it runs in a helper thread of its own; the caller waits in short slices
// and walks away at the deadline or on abort. The helper frees its answer
// itself when nobody waits for it any more.
#pragma once

#include <netdb.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vantrel::cddb {

struct AddrInfoFree {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoFree>;

enum class ResolveStatus { kFound, kFailed, kTimedOut, kAborted };

// Stream addresses of host:port. *status tells why the list is empty.
AddrInfoList ResolveStream(const std::string& host, int port,
                           std::chrono::steady_clock::time_point deadline,
                           const std::atomic<bool>* abort, ResolveStatus* status);

// The same with another blocking lookup in getaddrinfo's place (tests).
using BlockingLookup = std::function<int(const char* host, const char* service,
                                         const addrinfo* hints, addrinfo** list)>;
AddrInfoList ResolveStreamWith(const BlockingLookup& lookup, const std::string& host, int port,
                               std::chrono::steady_clock::time_point deadline,
                               const std::atomic<bool>* abort, ResolveStatus* status);

}  // namespace vantrel::cddb
