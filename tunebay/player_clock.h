// Where the engine takes its time from: a millisecond tick count (for the
// no-disc exit delay and the shuffle seed) and the time of day (time stamps
// of remembered positions). Tests replace it with ManualClock and run hours
// of player time in an instant.
#pragma once

#include <cstdint>
#include <memory>

namespace tunebay {

class PlayerClock {
 public:
  virtual ~PlayerClock() = default;
  // Milliseconds since some fixed moment, wrapping at 2^32.
  virtual uint32_t TickCount() = 0;
  // Seconds since 1 January 1970.
  virtual int64_t TimeOfDay() = 0;
};

// The monotonic clock and the system's time of day.
std::unique_ptr<PlayerClock> MakeSystemClock();

// A clock that moves only when told to.
class ManualClock : public PlayerClock {
 public:
  explicit ManualClock(uint32_t tick = 1000, int64_t time_of_day = 946684800)
      : tick_(tick), time_of_day_(time_of_day) {}
  uint32_t TickCount() override { return tick_; }
  int64_t TimeOfDay() override { return time_of_day_; }
  // Moves both by the same amount.
  void AdvanceMs(int64_t ms) {
    tick_ += static_cast<uint32_t>(ms);
    time_of_day_ += ms / 1000;
  }
  void AdvanceHours(double hours) { AdvanceMs(static_cast<int64_t>(hours * 3600 * 1000)); }

 private:
  uint32_t tick_;
  int64_t time_of_day_;
};

}  // namespace tunebay
