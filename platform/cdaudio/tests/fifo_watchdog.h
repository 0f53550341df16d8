// Test helper: lets a reader stuck on one of the FIFOs go (a writer comes
// and goes on each) when the watchdog has not been put away long after it
// should have been, so that a fault fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::cdaudio::test {

class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::vector<std::string> fifos, std::chrono::seconds patience = std::chrono::seconds(20))
      : fifos_(std::move(fifos)), patience_(patience), thread_([this] { Watch(); }) {}
  ~FifoWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  FifoWatchdog(const FifoWatchdog&) = delete;
  FifoWatchdog& operator=(const FifoWatchdog&) = delete;

  bool fired() const { return fired_; }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, patience_, [this] { return done_; })) return;
    fired_ = true;
    while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) {
      for (const std::string& fifo : fifos_) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
      }
    }
  }

  std::vector<std::string> fifos_;
  std::chrono::seconds patience_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

}  // namespace vantrel::cdaudio::test
