/*
 * Builds the order a disc is played in and cuts it into runs. A play list is made from the disc's
 * audio flags or passed in by the caller, PlayableEntries filters it into an order, ShuffleOrder
 * may mix that, and ComputeRun finds how far one play command reaches. Entries are track indexes
 * from 0; the track inside a TMSF value counts from 1.
 */
#include "tunebay/play_order.h"

#include <random>
#include <utility>

#include "platform/cdaudio/position.h"

namespace tunebay {

namespace cd = vantrel::cdaudio;

int DefaultPlayList(const DiscTable& table, int* list) {
  int count = 0;
  for (int i = 0; i < table.track_count && i < 100 && count < kMaxPlayList; ++i) {
    if (table.audio[i]) list[count++] = i;
  }
  return count;
}

int PlayableEntries(const int* list, int count, const DiscTable& table, int* order) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (list[i] >= 0 && list[i] < table.track_count) order[kept++] = list[i];
  }
  return kept;
}

// Each key travels with its entry: keys 7, 3, 5 for entries 0, 1, 2 leave the entries as 1, 2, 0.
void SortByKeys(int* entries, unsigned* keys, int count) {
  for (int i = 0; i < count; ++i) {
    int smallest = i;
    for (int j = i + 1; j < count; ++j) {
      if (keys[j] < keys[smallest]) smallest = j;
    }
    if (smallest != i) {
      std::swap(entries[i], entries[smallest]);
      std::swap(keys[i], keys[smallest]);
    }
  }
}

void ShuffleOrder(int* order, int count, uint32_t seed) {
  // The same seed gives the same order again.
  std::minstd_rand generator(seed);
  unsigned keys[kMaxPlayList];
  for (int i = 0; i < count && i < kMaxPlayList; ++i) keys[i] = static_cast<unsigned>(generator());
  SortByKeys(order, keys, count < kMaxPlayList ? count : kMaxPlayList);
}

int TrackFrames(const DiscTable& table, int track_index) {
  if (track_index < 0 || track_index >= table.track_count || track_index >= 100) return 0;
  return table.frame_offsets[track_index + 1] - table.frame_offsets[track_index];
}

uint32_t TrackEnd(const DiscTable& table, int track_index) {
  const uint32_t length = cd::FramesToMsf(TrackFrames(table, track_index));
  return cd::PackTmsf(track_index + 1, cd::MsfMinutes(length), cd::MsfSeconds(length),
                      cd::MsfFrames(length));
}

TrackRun ComputeRun(const int* order, int order_count, int i, const DiscTable& table) {
  int length = 1;
  while (i + length < order_count && order[i + length] == order[i] + length &&
         order[i + length] < table.track_count) {
    ++length;
  }
  TrackRun run;
  // For the order 2, 3, 4, 7 and i = 0 the run has length 3, so the next position is 3 and the
  // range ends with track index 4.
  run.next_order_position = i + length == order_count ? -1 : i + length;
  run.range_end = TrackEnd(table, order[i + length - 1]);
  return run;
}

int FindInOrder(const int* order, int order_count, int track_index) {
  for (int i = 0; i < order_count; ++i) {
    if (order[i] == track_index) return i;
  }
  return -1;
}

}  // namespace tunebay
