#include "platform/cdaudio/nrg_check.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/cd_text_packs.h"
#include "platform/cdaudio/regular_file.h"

namespace vantrel::cdaudio {
namespace {

// A chunk list longer than this is not one Nero writes (99 tracks and a full
// set of CD-TEXT packs stay far below).
constexpr uint64_t kMostChunkListBytes = 64 * 1024;
constexpr int kMostTracks = 99;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kCuePointBytes = 8;
constexpr size_t kDaoHeaderBytes = 22;
constexpr size_t kDaoiTrackBytes = 30;
constexpr size_t kDaoxTrackBytes = 42;
constexpr size_t kDaoTrackCommonBytes = 18;  // before the track's offsets
constexpr size_t kEtnfTrackBytes = 20;
constexpr size_t kEtn2TrackBytes = 32;

uint64_t BigEndian(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

bool IdIs(std::string_view bytes, size_t at, const char* id) { return bytes.substr(at, 4) == id; }

// Bytes per sector of an extent's track mode; 0 for a mode libcdio refuses.
uint64_t ModeBlockSize(uint64_t mode, bool extended) {
  switch (mode) {
    case 0:
    case 2: return 2048;
    case 3: return 2336;
    case 6:
    case 0x20: return extended ? 0 : 2336;
    case 7: return 2352;
    default: return 0;
  }
}

class ChunkList {
 public:
  ChunkList(std::string_view chunks, uint64_t data_end) : chunks_(chunks), data_end_(data_end) {}

  bool Check() {
    size_t pos = 0;
    for (;;) {
      if (chunks_.size() - pos < kChunkHeaderBytes) return false;  // no "END!" before the footer
      const uint64_t size = BigEndian(chunks_, pos + 4, 4);
      if (size > chunks_.size() - pos - kChunkHeaderBytes) return false;
      const std::string_view data = chunks_.substr(pos + kChunkHeaderBytes, size);
      if (IdIs(chunks_, pos, "END!")) return tracks_ > 0;
      if (!CheckChunk(chunks_.substr(pos, 4), data)) return false;
      pos += kChunkHeaderBytes + size;
    }
  }

 private:
  bool CheckChunk(std::string_view id, std::string_view data) {
    if (id == "CUES" || id == "CUEX") return CheckCue(id == "CUEX", data);
    if (id == "DAOI" || id == "DAOX") return Once(&seen_dao_) && CheckDao(id == "DAOX", data);
    if (id == "ETNF" || id == "ETN2") return CheckExtents(id == "ETN2", data);
    if (id == "SINF" || id == "MTYP") return data.size() == 4;
    if (id == "CDTX") return Once(&seen_text_) && CdTextPacksReadable(data);
    if (id == "NERO" || id == "NER5") return false;
    return true;
  }

  // Cue points: two a track after a lead-in pair (CUEX) or a leading point
  // (CUES); the first CUEX point is the lead-in at -150. libcdio takes a
  // track for every pair it starts, the last one also when it is cut short.
  bool CheckCue(bool extended, std::string_view data) {
    if (mapped_ || data.size() % kCuePointBytes != 0) return false;
    const size_t points = data.size() / kCuePointBytes;
    if (points < 2) return false;
    if (extended && static_cast<int32_t>(BigEndian(data, 4, 4)) != -150) return false;
    return AddTracks((points - 1) / 2);
  }

  // One entry for every track known so far (at least one), each with its
  // index 0, index 1 and end offsets in order inside the image data.
  bool CheckDao(bool extended, std::string_view data) {
    const size_t entry = extended ? kDaoxTrackBytes : kDaoiTrackBytes;
    const size_t width = extended ? 8 : 4;
    const size_t entries = tracks_ > 0 ? static_cast<size_t>(tracks_) : 1;
    if (data.size() < kDaoHeaderBytes + entries * entry) return false;
    for (size_t i = 0; i < entries; ++i) {
      const size_t at = kDaoHeaderBytes + i * entry + kDaoTrackCommonBytes;
      const uint64_t index0 = BigEndian(data, at, width);
      const uint64_t index1 = BigEndian(data, at + width, width);
      const uint64_t end = BigEndian(data, at + 2 * width, width);
      if (index0 > index1 || index1 > end || end > data_end_) return false;
    }
    return true;
  }

  // Track extents: a known mode, whole sectors, the start at the sector the
  // track's address names, all of it inside the image data.
  bool CheckExtents(bool extended, std::string_view data) {
    const size_t entry = extended ? kEtn2TrackBytes : kEtnfTrackBytes;
    if (mapped_ || data.size() % entry != 0) return false;
    const size_t width = extended ? 8 : 4;
    const size_t entries = data.size() / entry;
    for (size_t i = 0; i < entries; ++i) {
      const size_t at = i * entry;
      const uint64_t start = BigEndian(data, at, width);
      const uint64_t length = BigEndian(data, at + width, width);
      const uint64_t mode = BigEndian(data, at + 2 * width, 4);
      const uint64_t start_sector = BigEndian(data, at + 2 * width + 4, 4);
      const uint64_t block = ModeBlockSize(mode, extended);
      // libcdio keeps these in 32 bits.
      if (block == 0 || start > UINT32_MAX || length > UINT32_MAX) return false;
      if (length % block != 0 || start_sector * block != start) return false;
      if (start > data_end_ || length > data_end_ - start) return false;
    }
    return AddTracks(entries);
  }

  // libcdio keeps what one DAO or CD-Text chunk gives it and loses (leaks)
  // what an earlier one gave; a writer puts down one of each.
  static bool Once(bool* seen) {
    if (*seen) return false;
    *seen = true;
    return true;
  }

  bool AddTracks(size_t tracks) {
    mapped_ = true;
    if (tracks > static_cast<size_t>(kMostTracks - tracks_)) return false;
    tracks_ += static_cast<int>(tracks);
    return true;
  }

  std::string_view chunks_;
  uint64_t data_end_;  // where the chunk list begins: track data lies before it
  bool mapped_ = false;  // a cue or extent chunk was seen (libcdio takes one)
  bool seen_dao_ = false;
  bool seen_text_ = false;
  int tracks_ = 0;
};

}  // namespace

HRESULT CheckNrgTail(std::string_view tail, uint64_t file_size) {
  if (tail.size() < 12 || tail.size() > file_size) return CDAUDIO_E_BAD_IMAGE;
  uint64_t list_start = 0;
  size_t footer = 0;
  if (IdIs(tail, tail.size() - 8, "NERO")) {
    list_start = BigEndian(tail, tail.size() - 4, 4);
    footer = 8;
  } else if (IdIs(tail, tail.size() - 12, "NER5")) {
    list_start = BigEndian(tail, tail.size() - 8, 8);
    footer = 12;
  } else {
    return CDAUDIO_E_BAD_IMAGE;
  }
  const uint64_t list_end = file_size - footer;
  if (list_start >= list_end || list_end - list_start > kMostChunkListBytes) return CDAUDIO_E_BAD_IMAGE;
  const uint64_t tail_start = file_size - tail.size();
  if (list_start < tail_start) return CDAUDIO_E_BAD_IMAGE;  // the caller read too little
  const std::string_view chunks = tail.substr(static_cast<size_t>(list_start - tail_start),
                                              static_cast<size_t>(list_end - list_start));
  return ChunkList(chunks, list_start).Check() ? S_OK : CDAUDIO_E_BAD_IMAGE;
}

HRESULT CheckNrgFile(const std::string& path) {
  RegularFile file;
  HRESULT hr = file.Open(path);
  if (FAILED(hr)) return hr;
  const uint64_t file_size = file.size();
  // The footer and the largest chunk list there can be.
  const uint64_t want = std::min<uint64_t>(file_size, kMostChunkListBytes + 12);
  std::vector<char> tail(static_cast<size_t>(want));
  if (FAILED(hr = file.ReadAt(file_size - want, tail.data(), tail.size()))) return hr;
  return CheckNrgTail(std::string_view(tail.data(), tail.size()), file_size);
}

}  // namespace vantrel::cdaudio
