// Byte-level layout of a version 3 compound file (512-byte sectors): the
// constants, the header codec and the directory-entry codec. Every decoder
// checks what it reads and returns a storage error code for damage; nothing
// here touches the file. See FORMAT.md beside this file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/com/hresult.h"

namespace vantrel::storage::cfb {

inline constexpr uint32_t kSectorShift = 9;
inline constexpr uint32_t kSectorSize = 1u << kSectorShift;  // 512
inline constexpr uint32_t kMiniSectorShift = 6;
inline constexpr uint32_t kMiniSectorSize = 1u << kMiniSectorShift;  // 64
inline constexpr uint32_t kMiniStreamCutoff = 4096;  // smaller streams live in the mini stream
inline constexpr uint32_t kFatEntriesPerSector = kSectorSize / 4;     // 128
inline constexpr uint32_t kDifatEntriesPerSector = kSectorSize / 4 - 1;  // 127 + next link
inline constexpr uint32_t kHeaderDifatEntries = 109;
inline constexpr uint32_t kDirEntrySize = 128;
inline constexpr uint32_t kDirEntriesPerSector = kSectorSize / kDirEntrySize;  // 4
inline constexpr uint32_t kMaxNameChars = 31;  // UTF-16 code units, without terminator
inline constexpr uint64_t kMaxStreamSize = 0x80000000u;  // version 3 limit

// Special sector numbers (FAT entry values).
inline constexpr uint32_t kMaxRegularSector = 0xFFFFFFFAu;
inline constexpr uint32_t kDifatSector = 0xFFFFFFFCu;
inline constexpr uint32_t kFatSector = 0xFFFFFFFDu;
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
inline constexpr uint32_t kFreeSector = 0xFFFFFFFFu;
inline constexpr uint32_t kNoEntry = 0xFFFFFFFFu;  // directory link "none"

// Offset in the file of sector `sector` (the header occupies the first 512 bytes).
constexpr uint64_t SectorOffset(uint32_t sector) {
  return (static_cast<uint64_t>(sector) + 1) << kSectorShift;
}

inline uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) {
  return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The fields of the 512-byte header that this implementation reads or writes.
struct Header {
  uint16_t minor_version = 0x003E;
  uint32_t num_fat_sectors = 0;
  uint32_t first_dir_sector = kEndOfChain;
  uint32_t transaction = 0;
  uint32_t first_mini_fat_sector = kEndOfChain;
  uint32_t num_mini_fat_sectors = 0;
  uint32_t first_difat_sector = kEndOfChain;
  uint32_t num_difat_sectors = 0;
  std::array<uint32_t, kHeaderDifatEntries> difat{};  // FAT sector numbers
};

// Checks signature, byte order, version 3 and the sector shifts, then fills
// *out. Returns S_OK, or STG_E_INVALIDHEADER for a file that is not a version 3
// compound file. Limits that depend on the file size are checked by the caller.
HRESULT DecodeHeader(const uint8_t* bytes512, Header* out);

// Writes the complete 512-byte header for `header` into `bytes512`.
void EncodeHeader(const Header& header, uint8_t* bytes512);

enum class EntryType : uint8_t { Unused = 0, Storage = 1, Stream = 2, Root = 5 };
inline constexpr uint8_t kRed = 0;
inline constexpr uint8_t kBlack = 1;

// The fields of one 128-byte directory entry that this implementation uses.
// Class id, state bits and times are kept in the raw bytes and never changed.
struct DirEntry {
  std::u16string name;
  uint8_t type = 0;  // EntryType value as stored
  uint8_t color = kBlack;
  uint32_t left = kNoEntry;
  uint32_t right = kNoEntry;
  uint32_t child = kNoEntry;
  uint32_t start = kEndOfChain;
  uint64_t size = 0;  // low 32 bits only: version 3 writers may leave garbage above
};

// Decodes one entry. Unused entries decode without looking at their name.
// Returns STG_E_DOCFILECORRUPT for a used entry with an impossible name length.
HRESULT DecodeDirEntry(const uint8_t* bytes128, DirEntry* out);

// Writes name, type, colour, links, start and size of `entry` into
// `bytes128`, leaving class id, state bits and times as they are.
void PatchDirEntry(const DirEntry& entry, uint8_t* bytes128);

// An unused entry: zero bytes, links set to "none".
void EncodeUnusedEntry(uint8_t* bytes128);

// Simple upper-case mapping of one UTF-16 code unit, as element names compare.
char16_t SimpleUpper(char16_t c);

// Orders element names as the format does: the shorter name first, then code
// unit by code unit after simple upper-casing. <0, 0 or >0.
int CompareNames(const std::u16string& a, const std::u16string& b);

struct NameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const {
    return CompareNames(a, b) < 0;
  }
};

// 1 to 31 code units, none of '/', '\\', ':', '!'.
bool IsValidName(const std::u16string& name);

}  // namespace vantrel::storage::cfb
