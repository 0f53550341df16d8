#include "platform/cdaudio/cd_text_packs.h"

#include <cstdint>
#include <cstring>

namespace vantrel::cdaudio {
namespace {

constexpr size_t kPackBytes = 18;
constexpr size_t kTextOffset = 4;
constexpr size_t kTextBytes = 12;
constexpr size_t kFieldBufferBytes = 256;  // libcdio's buffer for one field
constexpr uint8_t kFirstKind = 0x80;
constexpr uint8_t kGenre = 0x87;
constexpr uint8_t kUpcIsrc = 0x8E;
constexpr uint8_t kSizeInfo = 0x8F;
constexpr uint8_t kSizePacksInABlock = 3;
constexpr uint8_t kTab = '\t';

struct Pack {
  const uint8_t* bytes;
  uint8_t kind() const { return bytes[0]; }
  uint8_t track() const { return bytes[1]; }
  uint8_t sequence() const { return bytes[2]; }
  int block() const { return bytes[3] >> 4 & 0x07; }
  bool double_byte() const { return (bytes[3] & 0x80) != 0; }
  // Text byte i; i == 12 is the byte after the text, which libcdio reads as
  // the second half of a double-byte character at the end of a pack.
  uint8_t text(size_t i) const { return bytes[kTextOffset + i]; }
};

// The kinds libcdio reads text from: titles to genre, and UPC/ISRC.
bool HoldsText(uint8_t kind) { return (kind >= kFirstKind && kind <= kGenre) || kind == kUpcIsrc; }

// libcdio's walk through the packs: where the block or the sequence breaks
// it reads the size packs from there to the end (the last one of each track
// number counts) and gives up without three of them; the text of each kind
// is gathered field by field in one buffer.
class PackReader {
 public:
  PackReader(const uint8_t* packs, size_t count) : packs_(packs), count_(count) {
    for (size_t i = 0; i < count; ++i) {
      const Pack pack = At(i);
      if (pack.kind() != kSizeInfo) continue;
      if (pack.track() == 0) last_first_size_ = static_cast<long>(i);
      if (pack.track() == 1) last_second_size_ = static_cast<long>(i);
    }
  }

  bool Read() {
    for (size_t i = 0; i < count_; ++i) {
      const Pack pack = At(i);
      if (pack.block() != block_ || pack.sequence() != sequence_) {
        block_ = pack.block();
        sequence_ = 0;
        if (!ReadSizeFrom(static_cast<long>(i))) return false;
      }
      if (HoldsText(pack.kind()) && !ReadText(pack)) return false;
      ++sequence_;
    }
    return true;
  }

 private:
  Pack At(size_t i) const { return Pack{packs_ + i * kPackBytes}; }

  bool ReadSizeFrom(long from) {
    if (last_second_size_ < from || At(static_cast<size_t>(last_second_size_)).text(7) != kSizePacksInABlock) {
      return false;
    }
    first_track_ = last_first_size_ >= from ? At(static_cast<size_t>(last_first_size_)).text(1) : 0;
    return true;
  }

  bool ReadText(const Pack& pack) {
    const bool wide = pack.double_byte();
    uint8_t track = pack.track();
    size_t j = pack.kind() == kGenre && pack.text(0) <= 31 ? 2 : 0;  // the genre code
    for (; j < kTextBytes; j += wide ? 2 : 1) {
      if (used_ + 2 >= kFieldBufferBytes) return false;  // a field too long
      const uint8_t first = pack.text(j), second = pack.text(j + 1);
      if (used_ == 0 && first == kTab && (!wide || second == kTab)) std::memcpy(tab_, buffer_, sizeof buffer_);
      if (first != 0 || (wide && second != 0)) {
        buffer_[used_++] = first;
        if (wide) buffer_[used_++] = second;
      } else if (used_ > 0) {
        if (buffer_[0] == kTab && (!wide || buffer_[1] == kTab)) {
          // "As the track before": there is none before the first track.
          if (track <= first_track_) return false;
          std::memcpy(buffer_, tab_, sizeof buffer_);
        } else {
          buffer_[used_++] = 0;
          if (wide) buffer_[used_++] = 0;
        }
        used_ = 0;
        ++track;
      }
    }
    return true;
  }

  const uint8_t* packs_;
  size_t count_;
  long last_first_size_ = -1;   // the last size pack with track number 0
  long last_second_size_ = -1;  // and with 1 (it counts the size packs)
  int block_ = -1;
  int sequence_ = 0;
  uint8_t first_track_ = 0;
  uint8_t buffer_[kFieldBufferBytes] = {};
  uint8_t tab_[kFieldBufferBytes] = {};
  size_t used_ = 0;
};

}  // namespace

bool CdTextPacksReadable(std::string_view packs) {
  if (packs.size() < kPackBytes || packs.size() % kPackBytes != 0) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(packs.data());
  const size_t count = packs.size() / kPackBytes;
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i * kPackBytes] < kFirstKind || bytes[i * kPackBytes] > kSizeInfo) return false;
  }
  return PackReader(bytes, count).Read();
}

}  // namespace vantrel::cdaudio
