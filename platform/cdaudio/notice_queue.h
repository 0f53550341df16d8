// A thread-safe queue of completion notices, owned by the thread that owns a
// device (the player's user-interface thread). The device's reading thread
// posts; the owner drains. An eventfd becomes readable whenever notices are
// waiting, so an event loop can watch it (a socket notifier on fd()) and
// drain on its own thread; a plain loop can call WaitFor instead.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace vantrel::cdaudio {

struct Notice {
  uint32_t device_id = 0;
  uint32_t code = 0;  // kNoticeSuccessful, kNoticeSuperseded, ...
};

class NoticeQueue {
 public:
  NoticeQueue();
  ~NoticeQueue();
  NoticeQueue(const NoticeQueue&) = delete;
  NoticeQueue& operator=(const NoticeQueue&) = delete;

  // Any thread.
  void Post(Notice notice);

  // Owner thread. Readable (POLLIN) while notices wait; -1 if the kernel
  // refused an eventfd, in which case WaitFor falls back to a condition.
  int fd() const { return fd_; }
  // Calls handler for every waiting notice, oldest first; returns the count.
  size_t Drain(const std::function<void(const Notice&)>& handler);
  // Blocks until a notice waits or the timeout passes; true if one waits.
  bool WaitFor(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable_any posted_;
  std::deque<Notice> notices_;
};

}  // namespace vantrel::cdaudio
