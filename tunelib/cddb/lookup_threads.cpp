#include "tunelib/cddb/lookup_threads.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace vantrel::cddb {
namespace {

struct LookupThread {
  std::thread thread;
  bool ended = false;
};

// One table for the process; never destroyed, since a thread may still end
// while the program's statics go.
struct LookupThreads {
  std::mutex mutex;
  std::condition_variable ended;
  std::list<LookupThread> threads;

  // Joins the threads that have ended (they are done but for their exit).
  void JoinEnded(std::unique_lock<std::mutex>& lock) {
    std::list<LookupThread> done;
    for (auto it = threads.begin(); it != threads.end();) {
      auto next = std::next(it);
      if (it->ended) done.splice(done.end(), threads, it);
      it = next;
    }
    lock.unlock();
    for (LookupThread& t : done) t.thread.join();
    lock.lock();
  }
};

LookupThreads& Threads() {
  static auto* threads = new LookupThreads;
  return *threads;
}

}  // namespace

void StartLookupThread(std::function<void()> work) {
  LookupThreads& table = Threads();
  std::unique_lock lock(table.mutex);
  table.JoinEnded(lock);
  LookupThread& entry = table.threads.emplace_back();
  entry.thread = std::thread([&table, &entry, work = std::move(work)]() mutable {
    work();
    work = nullptr;  // what it held goes before it counts as ended
    std::lock_guard ended(table.mutex);
    entry.ended = true;
    table.ended.notify_all();
  });
}

bool WaitForLookupThreads(std::chrono::milliseconds limit) {
  LookupThreads& table = Threads();
  std::unique_lock lock(table.mutex);
  const bool all = table.ended.wait_for(lock, limit, [&] {
    for (const LookupThread& t : table.threads) {
      if (!t.ended) return false;
    }
    return true;
  });
  table.JoinEnded(lock);
  return all;
}

}  // namespace vantrel::cddb
