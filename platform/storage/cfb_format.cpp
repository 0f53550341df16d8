#include "platform/storage/cfb_format.h"

#include <cstring>

namespace vantrel::storage::cfb {
namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Header offsets.
constexpr size_t kOffMinorVersion = 24;
constexpr size_t kOffMajorVersion = 26;
constexpr size_t kOffByteOrder = 28;
constexpr size_t kOffSectorShift = 30;
constexpr size_t kOffMiniSectorShift = 32;
constexpr size_t kOffNumDirSectors = 40;
constexpr size_t kOffNumFatSectors = 44;
constexpr size_t kOffFirstDirSector = 48;
constexpr size_t kOffTransaction = 52;
constexpr size_t kOffMiniCutoff = 56;
constexpr size_t kOffFirstMiniFat = 60;
constexpr size_t kOffNumMiniFat = 64;
constexpr size_t kOffFirstDifat = 68;
constexpr size_t kOffNumDifat = 72;
constexpr size_t kOffDifat = 76;

// Directory entry offsets.
constexpr size_t kOffName = 0;
constexpr size_t kOffNameLength = 64;
constexpr size_t kOffType = 66;
constexpr size_t kOffColor = 67;
constexpr size_t kOffLeft = 68;
constexpr size_t kOffRight = 72;
constexpr size_t kOffChild = 76;
constexpr size_t kOffStart = 116;
constexpr size_t kOffSize = 120;

}  // namespace

HRESULT DecodeHeader(const uint8_t* b, Header* out) {
  if (std::memcmp(b, kSignature, sizeof kSignature) != 0) return STG_E_INVALIDHEADER;
  if (Get16(b + kOffByteOrder) != 0xFFFE) return STG_E_INVALIDHEADER;
  if (Get16(b + kOffMajorVersion) != 3) return STG_E_INVALIDHEADER;
  if (Get16(b + kOffSectorShift) != kSectorShift) return STG_E_INVALIDHEADER;
  if (Get16(b + kOffMiniSectorShift) != kMiniSectorShift) return STG_E_INVALIDHEADER;
  if (Get32(b + kOffMiniCutoff) != kMiniStreamCutoff) return STG_E_INVALIDHEADER;
  Header h;
  h.minor_version = Get16(b + kOffMinorVersion);
  h.num_fat_sectors = Get32(b + kOffNumFatSectors);
  h.first_dir_sector = Get32(b + kOffFirstDirSector);
  h.transaction = Get32(b + kOffTransaction);
  h.first_mini_fat_sector = Get32(b + kOffFirstMiniFat);
  h.num_mini_fat_sectors = Get32(b + kOffNumMiniFat);
  h.first_difat_sector = Get32(b + kOffFirstDifat);
  h.num_difat_sectors = Get32(b + kOffNumDifat);
  for (uint32_t i = 0; i < kHeaderDifatEntries; ++i) h.difat[i] = Get32(b + kOffDifat + 4 * i);
  *out = h;
  return S_OK;
}

void EncodeHeader(const Header& h, uint8_t* b) {
  std::memset(b, 0, kSectorSize);
  std::memcpy(b, kSignature, sizeof kSignature);
  Put16(b + kOffMinorVersion, h.minor_version);
  Put16(b + kOffMajorVersion, 3);
  Put16(b + kOffByteOrder, 0xFFFE);
  Put16(b + kOffSectorShift, kSectorShift);
  Put16(b + kOffMiniSectorShift, kMiniSectorShift);
  Put32(b + kOffNumDirSectors, 0);  // always 0 in version 3
  Put32(b + kOffNumFatSectors, h.num_fat_sectors);
  Put32(b + kOffFirstDirSector, h.first_dir_sector);
  Put32(b + kOffTransaction, h.transaction);
  Put32(b + kOffMiniCutoff, kMiniStreamCutoff);
  Put32(b + kOffFirstMiniFat, h.first_mini_fat_sector);
  Put32(b + kOffNumMiniFat, h.num_mini_fat_sectors);
  Put32(b + kOffFirstDifat, h.first_difat_sector);
  Put32(b + kOffNumDifat, h.num_difat_sectors);
  for (uint32_t i = 0; i < kHeaderDifatEntries; ++i) Put32(b + kOffDifat + 4 * i, h.difat[i]);
}

HRESULT DecodeDirEntry(const uint8_t* b, DirEntry* out) {
  DirEntry e;
  e.type = b[kOffType];
  e.color = b[kOffColor];
  e.left = Get32(b + kOffLeft);
  e.right = Get32(b + kOffRight);
  e.child = Get32(b + kOffChild);
  e.start = Get32(b + kOffStart);
  e.size = Get32(b + kOffSize);  // the high half is ignored in version 3
  if (e.type != static_cast<uint8_t>(EntryType::Unused)) {
    uint16_t bytes = Get16(b + kOffNameLength);
    if (bytes > 64 || bytes % 2 != 0) return STG_E_DOCFILECORRUPT;
    size_t chars = bytes == 0 ? 0 : bytes / 2 - 1;
    e.name.resize(chars);
    for (size_t i = 0; i < chars; ++i) e.name[i] = static_cast<char16_t>(Get16(b + kOffName + 2 * i));
  }
  *out = std::move(e);
  return S_OK;
}

void PatchDirEntry(const DirEntry& e, uint8_t* b) {
  std::memset(b + kOffName, 0, 64);
  size_t chars = e.name.size() > kMaxNameChars ? kMaxNameChars : e.name.size();
  for (size_t i = 0; i < chars; ++i) Put16(b + kOffName + 2 * i, static_cast<uint16_t>(e.name[i]));
  Put16(b + kOffNameLength, static_cast<uint16_t>(e.type == 0 ? 0 : (chars + 1) * 2));
  b[kOffType] = e.type;
  b[kOffColor] = e.color;
  Put32(b + kOffLeft, e.left);
  Put32(b + kOffRight, e.right);
  Put32(b + kOffChild, e.child);
  Put32(b + kOffStart, e.start);
  Put64(b + kOffSize, e.size);
}

void EncodeUnusedEntry(uint8_t* b) {
  std::memset(b, 0, kDirEntrySize);
  Put32(b + kOffLeft, kNoEntry);
  Put32(b + kOffRight, kNoEntry);
  Put32(b + kOffChild, kNoEntry);
}

char16_t SimpleUpper(char16_t c) {
  auto minus = [c](unsigned d) { return static_cast<char16_t>(c - d); };
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? minus(0x20) : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return minus(0x20);
  if (c == 0xFF) return u'\u0178';
  // Latin Extended-A: upper and lower case alternate.
  if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return (c & 1) ? minus(1) : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : minus(1);
  // Greek and Cyrillic.
  if (c == 0x3C2) return u'\u03A3';
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return minus(0x20);
  if (c >= 0x430 && c <= 0x44F) return minus(0x20);
  if (c >= 0x450 && c <= 0x45F) return minus(0x50);
  if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return (c & 1) ? minus(1) : c;
  // Fullwidth Latin.
  if (c >= 0xFF41 && c <= 0xFF5A) return minus(0x20);
  return c;
}

int CompareNames(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = SimpleUpper(a[i]);
    char16_t y = SimpleUpper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool IsValidName(const std::u16string& name) {
  if (name.empty() || name.size() > kMaxNameChars) return false;
  for (char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0) return false;
  }
  return true;
}

}  // namespace vantrel::storage::cfb
