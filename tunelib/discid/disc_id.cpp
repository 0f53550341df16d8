#include "tunelib/discid/disc_id.h"

#include <cstdio>

namespace {

int Minutes(uint32_t msf) { return static_cast<int>(msf & 0xFF); }
int Seconds(uint32_t msf) { return static_cast<int>(msf >> 8 & 0xFF); }
int Frames(uint32_t msf) { return static_cast<int>(msf >> 16 & 0xFF); }

}  // namespace

int DiscDigitSum(unsigned long value) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%lu", value);
  int sum = 0;
  for (const char* p = digits; *p != '\0'; ++p) sum += *p - '0';
  return sum;
}

int MsfFrameOffset(uint32_t msf) { return MsfWholeSeconds(msf) * 75 + Frames(msf); }

int MsfWholeSeconds(uint32_t msf) { return Minutes(msf) * 60 + Seconds(msf); }

uint32_t ComputeDiscId(int track_count, const uint32_t* positions) {
  uint32_t checksum = 0;
  long play_time = 0;
  for (int i = 0; i < track_count; ++i) {
    checksum += static_cast<uint32_t>(DiscDigitSum(static_cast<unsigned long>(MsfWholeSeconds(positions[i]))));
    play_time += MsfWholeSeconds(positions[i + 1]) - MsfWholeSeconds(positions[i]);
  }
  // Unsigned, so that a nonsensical table (lead-out before track 1) wraps
  // instead of shifting a negative number.
  return (checksum % 255) << 24 | static_cast<uint32_t>(play_time) << 8 |
         static_cast<uint32_t>(track_count);
}
