// The name lookup gives up at its deadline or on abort while the blocking
// resolver underneath is still stuck, and the stuck helper cleans up after
// itself once it comes back.
#include "tunelib/cddb/resolver.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantrel::cddb {
namespace {

using namespace std::chrono_literals;

// A resolver that hangs until released, then answers with loopback.
struct StuckResolver {
  std::mutex mutex;
  std::condition_variable released_signal;
  bool released = false;
  bool returned = false;

  BlockingLookup Lookup() {
    return [this](const char*, const char* service, const addrinfo* hints, addrinfo** list) {
      std::unique_lock lock(mutex);
      released_signal.wait(lock, [this] { return released; });
      const int error = ::getaddrinfo("127.0.0.1", service, hints, list);
      returned = true;
      released_signal.notify_all();
      return error;
    };
  }
  void ReleaseAndWait() {
    std::unique_lock lock(mutex);
    released = true;
    released_signal.notify_all();
    released_signal.wait(lock, [this] { return returned; });
  }
};

TEST(Resolver, AbortEndsTheWaitWhileTheLookupHangs) {
  StuckResolver stuck;
  std::atomic<bool> abort{false};
  std::thread canceller([&abort] {
    std::this_thread::sleep_for(100ms);
    abort = true;
  });
  ResolveStatus status = ResolveStatus::kFound;
  AddrInfoList list = ResolveStreamWith(stuck.Lookup(), "cddb.invalid", 8880,
                                        std::chrono::steady_clock::now() + 1h, &abort, &status);
  canceller.join();
  EXPECT_EQ(status, ResolveStatus::kAborted);
  EXPECT_FALSE(list);
  stuck.ReleaseAndWait();  // the helper frees its late answer (ASan checks)
}

TEST(Resolver, DeadlineEndsTheWaitWhileTheLookupHangs) {
  StuckResolver stuck;
  ResolveStatus status = ResolveStatus::kFound;
  AddrInfoList list = ResolveStreamWith(stuck.Lookup(), "cddb.invalid", 8880,
                                        std::chrono::steady_clock::now() + 150ms, nullptr, &status);
  EXPECT_EQ(status, ResolveStatus::kTimedOut);
  EXPECT_FALSE(list);
  stuck.ReleaseAndWait();
}

TEST(Resolver, AnswersAndFailuresComeThrough) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  ResolveStatus status = ResolveStatus::kFailed;
  EXPECT_TRUE(ResolveStream("127.0.0.1", 8880, deadline, nullptr, &status));
  EXPECT_EQ(status, ResolveStatus::kFound);
  EXPECT_TRUE(ResolveStream("localhost", 8880, deadline, nullptr, &status));
  EXPECT_EQ(status, ResolveStatus::kFound);
  auto unknown = [](const char*, const char*, const addrinfo*, addrinfo**) { return EAI_NONAME; };
  EXPECT_FALSE(ResolveStreamWith(unknown, "cddb.invalid", 8880, deadline, nullptr, &status));
  EXPECT_EQ(status, ResolveStatus::kFailed);
}

}  // namespace
}  // namespace vantrel::cddb
