// Telling a single click on the tray icon from a double click: a press
// starts a 300 ms timer and the single-click command runs when it fires; a
// double click stops it and runs the double-click command instead. A second
// press before the timer fired (two quick clicks that the system did not
// take for a double click) runs the first click at once. A tray host that
// reports only activations (StatusNotifier: one Activate per click) has
// its second activation while the timer runs taken for a double click.
#pragma once

#include <functional>
#include <memory>

namespace tunebay::tray {

inline constexpr int kClickDelayMs = 300;

// The one-shot timer behind it; tests drive a fake.
class ClickClock {
 public:
  virtual ~ClickClock() = default;
  virtual void Start(int ms, std::function<void()> fired) = 0;
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
};

// A QTimer on the calling thread.
std::unique_ptr<ClickClock> MakeQtClickClock();

class ClickTimer {
 public:
  ClickTimer(std::unique_ptr<ClickClock> clock, std::function<void()> single,
             std::function<void()> double_click);

  void LeftButtonDown();
  void LeftDoubleClick();
  void HostActivated();

 private:
  void Fired();

  std::unique_ptr<ClickClock> clock_;
  std::function<void()> single_;
  std::function<void()> double_;
};

}  // namespace tunebay::tray
