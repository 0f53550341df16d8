#include "platform/cdaudio/pacer.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/cdaudio/position.h"

namespace vantrel::cdaudio {
namespace {

class FreeRunPacer : public Pacer {
 public:
  int Admit(int wanted) override { return interrupted_.load(std::memory_order_relaxed) ? 0 : wanted; }
  void Interrupt() override { interrupted_ = true; }
  void Rearm() override { interrupted_ = false; }

 private:
  std::atomic<bool> interrupted_{false};
};

// 75 sectors a second from the first Admit after Rearm. A run is let through
// once its last sector is due, so the thread wakes once a run and a range
// never ends before its time (outputs paced by this hold nothing back).
class RealTimePacer : public Pacer {
 public:
  int Admit(int wanted) override {
    std::unique_lock lock(mutex_);
    if (emitted_ == 0) start_ = std::chrono::steady_clock::now();
    const auto due = start_ + std::chrono::microseconds((emitted_ + wanted) * 1000000 / kFramesPerSecond);
    changed_.wait_until(lock, due, [this] { return interrupted_; });
    if (interrupted_) return 0;
    emitted_ += wanted;
    return wanted;
  }
  void Interrupt() override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }
  void Rearm() override {
    std::lock_guard lock(mutex_);
    interrupted_ = false;
    emitted_ = 0;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::steady_clock::time_point start_;
  long long emitted_ = 0;
  bool interrupted_ = false;
};

}  // namespace

std::unique_ptr<Pacer> MakeFreeRunPacer() { return std::make_unique<FreeRunPacer>(); }
std::unique_ptr<Pacer> MakeRealTimePacer() { return std::make_unique<RealTimePacer>(); }

void StepPacer::Allow(int sectors) {
  std::lock_guard lock(mutex_);
  allowance_ += sectors;
  changed_.notify_all();
}

bool StepPacer::WaitUntilWaiting(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return waiting_ && allowance_ == 0; });
}

int StepPacer::Admit(int wanted) {
  std::unique_lock lock(mutex_);
  waiting_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return interrupted_ || allowance_ > 0; });
  waiting_ = false;
  if (interrupted_) return 0;
  const int granted = static_cast<int>(std::min<long>(wanted, allowance_));
  allowance_ -= granted;
  return granted;
}

void StepPacer::Interrupt() {
  std::lock_guard lock(mutex_);
  interrupted_ = true;
  changed_.notify_all();
}

void StepPacer::Rearm() {
  std::lock_guard lock(mutex_);
  interrupted_ = false;
  waiting_ = false;
  allowance_ = 0;
}

}  // namespace vantrel::cdaudio
