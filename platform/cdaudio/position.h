// Positions, mode codes, track types and notice codes of the CD audio device.
//
// Positions travel as packed 32-bit values, one field a byte, lowest first:
//   TMSF (track-relative, the device's working format): track, min, sec, frame
//   MSF  (absolute from the start of the lead-in area): min, sec, frame, 0
// 75 frames (sectors) make one second; an absolute MSF of 0:02:00 is frame 150,
// where the first track of a normal audio disc starts.
#pragma once

#include <cstdint>

namespace vantrel::cdaudio {

inline constexpr int kFramesPerSecond = 75;
inline constexpr int kLeadInFrames = 150;        // LBA of logical sector 0
inline constexpr int kSectorBytes = 2352;        // one CD-DA frame
inline constexpr int kSamplesPerSector = 588;    // stereo sample frames per sector
inline constexpr int kMaxTracks = 99;

enum class TimeFormat { kTmsf, kMsf };

// Device modes as the player tells them apart.
inline constexpr uint32_t kModeNotReady = 524;
inline constexpr uint32_t kModeStopped = 525;
inline constexpr uint32_t kModePlaying = 526;
inline constexpr uint32_t kModeDoorOpen = 530;

// Track types.
inline constexpr uint32_t kTrackAudio = 1088;
inline constexpr uint32_t kTrackOther = 1089;

// Completion notices.
inline constexpr uint32_t kNoticeSuccessful = 1;  // the range was played to its end
inline constexpr uint32_t kNoticeSuperseded = 2;  // a newer command replaced it
inline constexpr uint32_t kNoticeAborted = 4;     // stopped, door opened, device closed
inline constexpr uint32_t kNoticeFailure = 8;     // the disc or the output failed

constexpr uint32_t PackTmsf(int track, int m, int s, int f) {
  return static_cast<uint32_t>(track & 0xFF) | static_cast<uint32_t>(m & 0xFF) << 8 |
         static_cast<uint32_t>(s & 0xFF) << 16 | static_cast<uint32_t>(f & 0xFF) << 24;
}
constexpr int TmsfTrack(uint32_t p) { return static_cast<int>(p & 0xFF); }
constexpr int TmsfMinutes(uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
constexpr int TmsfSeconds(uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
constexpr int TmsfFrames(uint32_t p) { return static_cast<int>(p >> 24 & 0xFF); }

constexpr uint32_t PackMsf(int m, int s, int f) {
  return static_cast<uint32_t>(m & 0xFF) | static_cast<uint32_t>(s & 0xFF) << 8 |
         static_cast<uint32_t>(f & 0xFF) << 16;
}
constexpr int MsfMinutes(uint32_t p) { return static_cast<int>(p & 0xFF); }
constexpr int MsfSeconds(uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
constexpr int MsfFrames(uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }

// Frame count <-> MSF. Minutes above 255 do not fit a byte and wrap; no disc
// comes near that (an 80-minute disc ends at 80:02:00).
constexpr uint32_t FramesToMsf(int frames) {
  return PackMsf(frames / (60 * kFramesPerSecond), frames / kFramesPerSecond % 60,
                 frames % kFramesPerSecond);
}
constexpr int MsfToFrames(uint32_t msf) {
  return (MsfMinutes(msf) * 60 + MsfSeconds(msf)) * kFramesPerSecond + MsfFrames(msf);
}

}  // namespace vantrel::cdaudio
