// Stream "root" (12 bytes): DWORD magic 0x19199975, DWORD version
// 0x00010000, DWORD time stamp (the change counter; 1 in a new file).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rekka/codec_status.h"

namespace rekka {

inline constexpr uint32_t kRootMagic = 0x19199975;
inline constexpr uint32_t kRootVersion = 0x00010000;
inline constexpr size_t kRootSize = 12;

std::string EncodeRoot(uint32_t time_stamp);
// kTruncated when the 8-byte header is short, kBadMagic on another magic or
// version. A missing or short time stamp is not a fault: *has_stamp is false
// and *time_stamp 0.
CodecStatus DecodeRoot(std::string_view bytes, uint32_t* time_stamp, bool* has_stamp);

}  // namespace rekka
