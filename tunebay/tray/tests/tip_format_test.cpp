// The tooltip formatter: every code and escape in every state, the order
// times with repeated tracks, and formats that are empty or absurdly long.
#include <gtest/gtest.h>

#include "tunebay/tray/tests/disc_builder.h"
#include "tunebay/tray/tip_format.h"

namespace tunebay::tray {
namespace {

using testing::MakeDisc;
using testing::Tmsf;

struct Case {
  int state;
  uint32_t position;
  const char* format;
  const char* want;
};

class TipFormat : public ::testing::Test {
 protected:
  // Twelve tracks of 1:40, played in disc order: the order lasts 20:00.
  PlayerDisc disc_ = MakeDisc(std::vector<int>(12, 100));
  int order_[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

  std::string Format(const Case& c, const int* order = nullptr, int count = 12, int next = -1) {
    TipSource s;
    s.state = c.state;
    s.position = c.position;
    s.disc = &disc_;
    s.order = order ? order : order_;
    s.order_count = count;
    s.next_order_position = next;
    return FormatTip(c.format, s);
  }
};

TEST_F(TipFormat, CodesAndEscapesInEveryState) {
  const Case cases[] = {
      // Playing the third entry at 0:30.
      {kStatePlaying, Tmsf(3, 0, 30), "%s: %n/%T", "Playing: 3/20:00"},
      {kStatePlaying, Tmsf(3, 0, 30), "%d\\n%e", "Track 03\n0:30"},
      {kStatePlaying, Tmsf(3, 0, 30), "%t %r", "1:40 1:10"},
      {kStatePlaying, Tmsf(3, 0, 30), "%E %R", "3:50 16:10"},
      {kStatePlaying, Tmsf(3, 0, 30), "%a - %D", "Artist - Title"},
      {kStatePlaying, Tmsf(3, 0, 30), "%d - %e", "Track 03 - 0:30"},
      // Escapes, doubled and trailing percent signs, unknown codes.
      {kStatePlaying, Tmsf(3, 0, 30), "100%%", "100%"},
      {kStatePlaying, Tmsf(3, 0, 30), "end %", "end "},
      {kStatePlaying, Tmsf(3, 0, 30), "a\\tb\\\\c\\q", "a\tb\\cq"},
      {kStatePlaying, Tmsf(3, 0, 30), "end \\", "end "},
      {kStatePlaying, Tmsf(3, 0, 30), "%x%", "x"},
      {kStatePlaying, Tmsf(3, 0, 30), "", ""},
      // Paused: the paused position.
      {kStatePaused, Tmsf(2, 1, 5), "%d - %e [paused]", "Track 02 - 1:05 [paused]"},
      {kStatePaused, Tmsf(2, 1, 5), "%s %n %E", "Paused 2 2:45"},
      // Idle: disc codes only; position 0 gives zero elapsed.
      {kStateIdle, 0, "%a / %D", "Artist / Title"},
      {kStateIdle, 0, "%E/%R/%T %s", "0:00/20:00/20:00 Idle"},
      {kStateIdle, 0, "%d%e%t%r%n", "Tunebay idle"},
      {kStateIdle, 0, "", "Tunebay idle"},
      // Not ready: only the status word.
      {kStateNotReady, 0, "%a%D%T%E%d[%s]", "[Not ready]"},
      {kStateNotReady, 0, "No audio CD or disk not ready", "No audio CD or disk not ready"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c), c.want) << "state " << c.state << " format " << c.format;
  }
}

TEST_F(TipFormat, OrderTimesFollowTheEntryThatIsPlaying) {
  // Tracks 1-3 twice; the first run (entries 0-2) is playing track 2 at 0:10.
  const int order[] = {0, 1, 2, 0, 1, 2};
  const Case c{kStatePlaying, Tmsf(2, 0, 10), "%n %E %R %T", nullptr};
  EXPECT_EQ(Format(c, order, 6, 3), "2 1:50 8:10 10:00");
  // Without a next position the last entry holding the track counts.
  EXPECT_EQ(Format(c, order, 6, -1), "5 6:50 3:10 10:00");
  // A track that the order leaves out.
  const int others[] = {0, 2};
  EXPECT_EQ(Format(Case{kStatePlaying, Tmsf(2, 0, 10), "[%n] %E %R %T", nullptr}, others, 2), "[] ? ? 3:20");
}

TEST_F(TipFormat, AbsurdFormatsAndPositionsStayBounded) {
  std::string long_format;
  for (int i = 0; i < 100000; ++i) long_format += "%D\\n";
  const std::string text = Format(Case{kStatePlaying, Tmsf(3, 0, 30), long_format.c_str(), nullptr});
  EXPECT_LE(text.size(), kMaxTipText);
  EXPECT_EQ(text.substr(0, 12), "Title\nTitle\n");
  // A position past the track's end and a track beyond the disc.
  EXPECT_EQ(Format(Case{kStatePlaying, Tmsf(3, 5, 0), "%r", nullptr}), "0:00");
  EXPECT_EQ(Format(Case{kStatePlaying, Tmsf(99, 0, 0), "[%d%t%r%n]%E", nullptr}), "[]?");
}

TEST_F(TipFormat, LongTextsAreCutWithoutSplittingACharacter) {
  disc_.title.clear();
  for (int i = 0; i < 300; ++i) disc_.title += "\xC3\xA9";  // two bytes each
  // "x" and 1,200 bytes of two-byte characters: the cut at 1,024 would split one.
  const std::string text = Format(Case{kStateIdle, 0, "x%D%D", nullptr});
  EXPECT_EQ(text.size(), kMaxTipText - 1);
  EXPECT_EQ(text.substr(text.size() - 2), "\xC3\xA9");
}

}  // namespace
}  // namespace tunebay::tray
