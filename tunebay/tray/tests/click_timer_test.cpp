// Single click, double click and two quick single clicks, on a clock that
// fires only when told.
#include <gtest/gtest.h>

#include "tunebay/tray/click_timer.h"

namespace tunebay::tray {
namespace {

class FakeClickClock : public ClickClock {
 public:
  void Start(int ms, std::function<void()> fired) override {
    started_ms = ms;
    fired_ = std::move(fired);
    running_ = true;
  }
  void Stop() override { running_ = false; }
  bool IsRunning() const override { return running_; }
  void Fire() {
    if (running_) fired_();
  }
  int started_ms = 0;

 private:
  bool running_ = false;
  std::function<void()> fired_;
};

TEST(ClickTimer, TellsSingleFromDoubleClicks) {
  struct Case {
    const char* events;  // d: press, D: double click, a: a host's activation, f: the timer fires
    const char* want;    // s: single-click command, 2: double-click command
  } cases[] = {
      {"df", "s"},      // one click, run when the delay is over
      {"d", ""},        // nothing before the delay is over
      {"dDf", "2"},     // a double click never runs the single command as well
      {"dDdf", "2s"},   // a third press is a new click
      {"ddf", "ss"},    // two presses the system did not pair: both run
      {"dff", "s"},     // the timer runs once
      {"af", "s"},      // one activation is a click
      {"aaf", "2"},     // two in a row are a double click, never two clicks
      {"afaf", "ss"},   // two apart are two clicks
      {"aaaf", "2s"},   // a third is a new click
  };
  for (const Case& c : cases) {
    auto clock = std::make_unique<FakeClickClock>();
    FakeClickClock* fake = clock.get();
    std::string ran;
    ClickTimer timer(std::move(clock), [&] { ran += 's'; }, [&] { ran += '2'; });
    for (const char* e = c.events; *e; ++e) {
      if (*e == 'd') timer.LeftButtonDown();
      if (*e == 'D') timer.LeftDoubleClick();
      if (*e == 'a') timer.HostActivated();
      if (*e == 'f') fake->Fire();
    }
    EXPECT_EQ(ran, c.want) << c.events;
    EXPECT_EQ(fake->started_ms, kClickDelayMs);
  }
}

}  // namespace
}  // namespace tunebay::tray
