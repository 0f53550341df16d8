// The order in which a disc is played: the play list (the user's order of
// track indexes, or every audio track), its shuffled copy, and the runs of
// consecutive tracks that the device plays with one command each.
#pragma once

#include <cstdint>

#include "tunelib/discid/disc_table.h"

namespace tunebay {

inline constexpr int kMaxPlayList = 512;
// "no range end yet" and "no paused position": the TMSF value -1.
inline constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

// Every track index whose audio flag is set, in disc order. Returns the count.
int DefaultPlayList(const DiscTable& table, int* list);

// Copies the entries of a play list that name a track of the disc; a stale
// entry (a track the disc does not have) is left out. Returns the count.
int PlayableEntries(const int* list, int count, const DiscTable& table, int* order);

// Sorts entries by ascending key with a selection sort that keeps the first
// of equal keys in place, so equal keys leave the order as it was.
void SortByKeys(int* entries, unsigned* keys, int count);
// Shuffles with one key per entry drawn from a generator seeded with seed.
void ShuffleOrder(int* order, int count, uint32_t seed);

// The run that starts at order position i: the entries from i holding
// consecutive track indexes t, t+1, ..., never past the order count nor past
// the disc's last track.
struct TrackRun {
  int next_order_position = -1;  // i + run length, -1 when that is the count
  uint32_t range_end = 0;        // TMSF end of the run's last track
};
TrackRun ComputeRun(const int* order, int order_count, int i, const DiscTable& table);

// TMSF end of a track index: its number with its length.
uint32_t TrackEnd(const DiscTable& table, int track_index);
// Length of a track index in frames.
int TrackFrames(const DiscTable& table, int track_index);

// First order position holding track_index, -1 when none.
int FindInOrder(const int* order, int order_count, int track_index);

}  // namespace tunebay
