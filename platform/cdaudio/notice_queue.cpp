#include "platform/cdaudio/notice_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>

namespace vantrel::cdaudio {

NoticeQueue::NoticeQueue() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

NoticeQueue::~NoticeQueue() {
  if (fd_ >= 0) close(fd_);
}

void NoticeQueue::Post(Notice notice) {
  {
    std::lock_guard lock(mutex_);
    notices_.push_back(notice);
  }
  posted_.notify_all();
  if (fd_ >= 0) {
    const uint64_t one = 1;
    // A full counter still leaves the fd readable, so a failed write loses nothing.
    [[maybe_unused]] ssize_t written = write(fd_, &one, sizeof one);
  }
}

size_t NoticeQueue::Drain(const std::function<void(const Notice&)>& handler) {
  std::deque<Notice> taken;
  {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) {
      uint64_t count = 0;
      [[maybe_unused]] ssize_t got = read(fd_, &count, sizeof count);
    }
    taken.swap(notices_);
  }
  for (const Notice& notice : taken) handler(notice);
  return taken.size();
}

bool NoticeQueue::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return posted_.wait_for(lock, timeout, [this] { return !notices_.empty(); });
}

}  // namespace vantrel::cdaudio
