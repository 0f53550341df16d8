#include "tunelib/cddb/resolver.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "tunelib/cddb/lookup_threads.h"

namespace vantrel::cddb {
namespace {

constexpr std::chrono::milliseconds kSlice{50};

// What the helper thread and the waiter share; whoever leaves last frees it.
struct Pending {
  std::mutex mutex;
  std::condition_variable done_signal;
  bool done = false;
  int error = 0;
  addrinfo* list = nullptr;  // owned here until the waiter takes it

  ~Pending() {
    if (list != nullptr) ::freeaddrinfo(list);
  }
};

bool IsNumericAddress(const std::string& host) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const bool numeric = ::getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0;
  if (list != nullptr) ::freeaddrinfo(list);
  return numeric;
}

}  // namespace

AddrInfoList ResolveStream(const std::string& host, int port,
                           std::chrono::steady_clock::time_point deadline,
                           const std::atomic<bool>* abort, ResolveStatus* status) {
  return ResolveStreamWith(::getaddrinfo, host, port, deadline, abort, status);
}

AddrInfoList ResolveStreamWith(const BlockingLookup& lookup, const std::string& host, int port,
                               std::chrono::steady_clock::time_point deadline,
                               const std::atomic<bool>* abort, ResolveStatus* status) {
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // A literal address never waits on the network: no helper thread needed.
  if (IsNumericAddress(host)) {
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    const bool found = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) == 0;
    *status = found ? ResolveStatus::kFound : ResolveStatus::kFailed;
    return AddrInfoList(found ? list : nullptr);
  }

  auto pending = std::make_shared<Pending>();
  StartLookupThread([pending, lookup, host, service, hints] {
    addrinfo* list = nullptr;
    const int error = lookup(host.c_str(), service.c_str(), &hints, &list);
    std::lock_guard lock(pending->mutex);
    pending->error = error;
    pending->list = error == 0 ? list : nullptr;
    pending->done = true;
    pending->done_signal.notify_all();
  });

  std::unique_lock lock(pending->mutex);
  for (;;) {
    if (pending->done) break;
    if (abort != nullptr && abort->load()) {
      *status = ResolveStatus::kAborted;
      return nullptr;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      *status = ResolveStatus::kTimedOut;
      return nullptr;
    }
    pending->done_signal.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kSlice, deadline - now));
  }
  if (pending->error != 0 || pending->list == nullptr) {
    *status = ResolveStatus::kFailed;
    return nullptr;
  }
  *status = ResolveStatus::kFound;
  AddrInfoList result(pending->list);
  pending->list = nullptr;
  return result;
}

}  // namespace vantrel::cddb
