// Test helpers: disc images written from descriptions into a fresh folder,
// and the frames of a WAV file the device played into.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cdaudio/position.h"
#include "platform/cdaudio/testing/disc_description.h"
#include "platform/cdaudio/testing/image_writer.h"
#include "platform/cdaudio/testing/track_synth.h"

namespace vantrel::cdaudio::test {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cdaudio-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Writes the described disc as name.cue/.bin; returns the cue path.
inline std::string WriteImage(const TempFolder& folder, const std::string& name,
                              const std::string& description) {
  testing::DiscDescription disc;
  std::string error;
  EXPECT_EQ(testing::ParseDiscDescription(description, &disc, &error), S_OK) << error;
  const std::string cue = folder.File(name + ".cue");
  EXPECT_EQ(testing::WriteDiscImage(disc, cue), S_OK);
  return cue;
}

struct Frame {
  int16_t left;
  int16_t right;
  bool operator==(const Frame&) const = default;
};

inline std::vector<Frame> ReadWavFrames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Frame> frames;
  if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF") return frames;
  for (size_t i = 44; i + 4 <= bytes.size(); i += 4) {
    auto at = [&](size_t j) {
      return static_cast<int16_t>(static_cast<uint8_t>(bytes[j]) | static_cast<uint8_t>(bytes[j + 1]) << 8);
    };
    frames.push_back({at(i), at(i + 2)});
  }
  return frames;
}

// The frames a pattern disc yields for sectors [start, end).
inline std::vector<Frame> PatternFrames(int start, int end) {
  std::vector<Frame> frames;
  for (int address = start; address < end; ++address) {
    for (int k = 0; k < kSamplesPerSector; ++k) {
      Frame f{};
      testing::PatternFrame(address, k, &f.left, &f.right);
      frames.push_back(f);
    }
  }
  return frames;
}

// Index of the first differing frame, or -1 when equal (clearer than a
// million-element comparison in a failure message).
inline long FirstDifference(const std::vector<Frame>& got, const std::vector<Frame>& want) {
  const size_t n = std::min(got.size(), want.size());
  for (size_t i = 0; i < n; ++i) {
    if (!(got[i] == want[i])) return static_cast<long>(i);
  }
  return got.size() == want.size() ? -1 : static_cast<long>(n);
}

}  // namespace vantrel::cdaudio::test
