#include "tunebay/tray/click_timer.h"

#include <QTimer>

namespace tunebay::tray {

namespace {

class QtClickClock : public ClickClock {
 public:
  QtClickClock() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (fired_) fired_();
    });
  }
  void Start(int ms, std::function<void()> fired) override {
    fired_ = std::move(fired);
    timer_.start(ms);
  }
  void Stop() override { timer_.stop(); }
  bool IsRunning() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> fired_;
};

}  // namespace

std::unique_ptr<ClickClock> MakeQtClickClock() { return std::make_unique<QtClickClock>(); }

ClickTimer::ClickTimer(std::unique_ptr<ClickClock> clock, std::function<void()> single,
                       std::function<void()> double_click)
    : clock_(std::move(clock)), single_(std::move(single)), double_(std::move(double_click)) {}

void ClickTimer::LeftButtonDown() {
  if (clock_->IsRunning()) {
    clock_->Stop();
    single_();
  }
  clock_->Start(kClickDelayMs, [this] { Fired(); });
}

void ClickTimer::LeftDoubleClick() {
  clock_->Stop();
  double_();
}

void ClickTimer::HostActivated() {
  if (clock_->IsRunning()) {
    LeftDoubleClick();
  } else {
    LeftButtonDown();
  }
}

void ClickTimer::Fired() {
  clock_->Stop();
  single_();
}

}  // namespace tunebay::tray
