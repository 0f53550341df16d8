// Runs of consecutive tracks and the shuffle's sort.
#include "tunebay/play_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/cdaudio/position.h"

namespace tunebay {
namespace {

namespace cd = vantrel::cdaudio;

DiscTable TenTracksOfTwoSeconds() {
  DiscTable table;
  table.track_count = 10;
  // Runs to 10 inclusive: the eleventh offset, 1650, is the end of the disc and gives track 10 its
  // length. Each track has 150 sectors, two seconds at 75 a second.
  for (int i = 0; i <= 10; ++i) table.frame_offsets[i] = 150 + 150 * i;
  for (int i = 0; i < 10; ++i) table.audio[i] = true;
  return table;
}

TEST(PlayOrder, ARunStopsAtTheOrderCountAndIgnoresStaleEntriesBehindIt) {
  const DiscTable table = TenTracksOfTwoSeconds();
  // Entries count from 0, so 3 and 4 are tracks 4 and 5. The run ends at 0:02 of track 5 although
  // 5, 6 and 7 would continue it.
  const int order[] = {3, 4, 5, 6, 7};  // only the first two are in use
  const TrackRun run = ComputeRun(order, 2, 0, table);
  EXPECT_EQ(run.next_order_position, -1);
  EXPECT_EQ(run.range_end, cd::PackTmsf(5, 0, 2, 0));
  // Entries 3, 4 and 5 form one run to the end of track 6. The jump to 9 breaks it, so the next
  // run starts at position 3.
  const int list[] = {3, 4, 5, 9};
  const TrackRun first = ComputeRun(list, 4, 0, table);
  EXPECT_EQ(first.next_order_position, 3);
  EXPECT_EQ(first.range_end, cd::PackTmsf(6, 0, 2, 0));
  const TrackRun last = ComputeRun(list, 4, 3, table);
  EXPECT_EQ(last.next_order_position, -1);
  EXPECT_EQ(last.range_end, cd::PackTmsf(10, 0, 2, 0));
  // A stale list running past the last track: the run ends with the disc.
  const int past_the_end[] = {8, 9, 10, 11};
  const TrackRun cut = ComputeRun(past_the_end, 4, 0, table);
  // Position 2 holds entry 10, which the disc lacks; the run still names it as the next position.
  EXPECT_EQ(cut.next_order_position, 2);
  EXPECT_EQ(cut.range_end, cd::PackTmsf(10, 0, 2, 0));
}

TEST(PlayOrder, EqualKeysKeepThePlayListOrder) {
  int entries[] = {4, 1, 3, 0, 2};
  unsigned same[] = {7, 7, 7, 7, 7};
  SortByKeys(entries, same, 5);
  EXPECT_EQ(std::vector<int>(entries, entries + 5), (std::vector<int>{4, 1, 3, 0, 2}));
  // Starts from the order 4, 1, 3, 0, 2. Key 0 brings entry 0 forward, key 1 keeps 1 before 2, and
  // key 5 keeps 4 before 3.
  unsigned keys[] = {5, 1, 5, 0, 1};
  SortByKeys(entries, keys, 5);
  EXPECT_EQ(std::vector<int>(entries, entries + 5), (std::vector<int>{0, 1, 2, 4, 3}));
}

TEST(PlayOrder, AShuffleIsAPermutationAndTheDefaultListSkipsDataTracks) {
  DiscTable table = TenTracksOfTwoSeconds();
  table.audio[9] = false;
  int list[kMaxPlayList];
  ASSERT_EQ(DefaultPlayList(table, list), 9);
  std::vector<int> shuffled(list, list + 9);
  ShuffleOrder(shuffled.data(), 9, 12345);
  // Sorting a copy shows that no entry was lost or doubled, whatever order the seed gives.
  std::vector<int> sorted = shuffled;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, std::vector<int>(list, list + 9));
}

}  // namespace
}  // namespace tunebay
