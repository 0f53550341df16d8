#include "tunelib/discid/disc_id.h"

#include <discid/discid.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/cdaudio/position.h"
#include "tunelib/discid/disc_table.h"

namespace cd = vantrel::cdaudio;

namespace {

std::vector<uint32_t> FromFrames(const std::vector<int>& frames) {
  std::vector<uint32_t> msf;
  for (int f : frames) msf.push_back(cd::FramesToMsf(f));
  return msf;
}

TEST(DiscId, WorkedExamples) {
  const uint32_t one[] = {cd::PackMsf(0, 2, 0), cd::PackMsf(3, 2, 0)};
  EXPECT_EQ(ComputeDiscId(1, one), 0x0200B401u);

  const uint32_t three[] = {cd::PackMsf(0, 2, 0), cd::PackMsf(4, 30, 12), cd::PackMsf(9, 1, 50),
                            cd::PackMsf(12, 45, 3)};
  DiscTable table;
  FillDiscTable(&table, 3, three);
  EXPECT_EQ(table.disc_id, 0x1502FB03u);
  EXPECT_EQ(FormatDiscId(table.disc_id), "1502fb03");
  EXPECT_EQ(table.track_count, 3);
  EXPECT_EQ(std::vector<int>(table.frame_offsets, table.frame_offsets + 4),
            (std::vector<int>{150, 20262, 40625, 57378}));
  EXPECT_EQ(table.disc_seconds, 765);
  EXPECT_EQ(CddbQueryLine(table), "cddb query 1502fb03 3 150 20262 40625 765");
  EXPECT_EQ(DiscDigitSum(623), 11);
  EXPECT_EQ(DiscDigitSum(0), 0);
}

// Tracks at whole seconds chosen so that the digit sums add up to `target`.
std::vector<uint32_t> DiscWithChecksum(int target) {
  std::vector<int> seconds = {2};
  int sum = 2;
  for (int s = 12; sum < target; ++s) {
    const int d = DiscDigitSum(static_cast<unsigned long>(s));
    if (sum + d <= target && (target - sum - d == 0 || target - sum - d >= 2)) {
      seconds.push_back(s);
      sum += d;
      s += 9;
    }
  }
  std::vector<uint32_t> msf;
  for (int s : seconds) msf.push_back(cd::FramesToMsf(s * 75));
  msf.push_back(cd::FramesToMsf((seconds.back() + 60) * 75));
  return msf;
}

TEST(DiscId, ChecksumIsTakenModulo255) {
  const std::vector<uint32_t> at255 = DiscWithChecksum(255);
  const std::vector<uint32_t> at256 = DiscWithChecksum(256);
  const int n255 = static_cast<int>(at255.size()) - 1, n256 = static_cast<int>(at256.size()) - 1;
  EXPECT_EQ(ComputeDiscId(n255, at255.data()) >> 24, 0u);
  EXPECT_EQ(ComputeDiscId(n256, at256.data()) >> 24, 1u);
  EXPECT_EQ(ComputeDiscId(n255, at255.data()) & 0xFF, static_cast<uint32_t>(n255));
}

TEST(DiscId, MixedDiscCountsTheDataTrackAndGivesItNoTime) {
  // Two audio tracks and a data track.
  const std::vector<uint32_t> msf = FromFrames({150, 15000, 30000, 45000});
  DiscTable table;
  table.audio[0] = table.audio[1] = true;
  FillDiscTable(&table, 3, msf.data());
  EXPECT_EQ(table.disc_id & 0xFF, 3u);
  EXPECT_EQ((table.disc_id >> 8) & 0xFFFF, 600u - 2u);
  EXPECT_EQ(TrackTimeField(table, 0), 14850);
  EXPECT_EQ(TrackTimeField(table, 1), 15000);
  EXPECT_EQ(TrackTimeField(table, 2), -1);
}

TEST(DiscId, MediaIdIsTheLeadingDigits) {
  const std::pair<const char*, uint32_t> cases[] = {
      {"123456", 123456}, {"0", 0}, {"", 0}, {"42abc", 42}, {"x42", 0}, {"4294967295", 4294967295u},
      {"4294967296", 0}};
  for (const auto& [text, want] : cases) EXPECT_EQ(ParseMediaId(text), want) << text;
}

// libdiscid's FreeDB id is an independent computation from the same table.
TEST(DiscId, AgreesWithLibdiscidOnManyTablesOfContents) {
  std::mt19937 random(20240611);
  DiscId* peer = discid_new();
  for (int round = 0; round < 500; ++round) {
    const int n = std::uniform_int_distribution<int>(1, 99)(random);
    std::vector<int> frames;
    int at = 150 + std::uniform_int_distribution<int>(0, 3)(random) * 33;
    for (int i = 0; i < n; ++i) {
      frames.push_back(at);
      // Up to 80 minutes in all, as libdiscid accepts.
      at += std::uniform_int_distribution<int>(300, 350000 / n)(random);
    }
    frames.push_back(at);  // lead-out
    std::vector<int> offsets = {frames.back()};
    offsets.insert(offsets.end(), frames.begin(), frames.end() - 1);
    ASSERT_EQ(discid_put(peer, 1, n, offsets.data()), 1) << discid_get_error_msg(peer);
    const std::vector<uint32_t> msf = FromFrames(frames);
    ASSERT_EQ(FormatDiscId(ComputeDiscId(n, msf.data())), discid_get_freedb_id(peer)) << "round " << round;
  }
  discid_free(peer);
}

}  // namespace
