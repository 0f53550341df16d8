/*
 * Gives the engine real time: ticks come from the steady clock, which a change of the system time
 * does not move, and dates from the system clock.
 */
#include "tunebay/player_clock.h"

#include <chrono>

namespace tunebay {

namespace {

class SystemClock : public PlayerClock {
 public:
  uint32_t TickCount() override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Dropping the high bits gives the wrap at 2^32.
    return static_cast<uint32_t>(ms.count());
  }
  int64_t TimeOfDay() override {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

std::unique_ptr<PlayerClock> MakeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace tunebay
