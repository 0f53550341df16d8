// Page addresses of the catalogue: "rekka:" and the catalogue file's path,
// then an optional query:
//   rekka:PATH  or  rekka:PATH?     the index (letters and disc count)
//   rekka:PATH?alpha=X              discs whose artist starts with X: a
//                                   capital A..Z, "digits" or "other"
//   rekka:PATH?disc=ID              one disc (ID hexadecimal)
//   rekka:PATH?disc=ID&track=N      one track (N decimal, from 0)
// PATH runs to the first "?" and is at most 1023 bytes; "%" with two
// hexadecimal digits in it stands for that byte. Text after a complete
// query is ignored, and a query that is none of the above (a disc id that is
// not a number, say) names the index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"
#include "rekka/pages/disc_list.h"

namespace rekka::pages {

enum class PageKind { kIndex, kLetter, kDisc, kTrack };

struct PageAddress {
  PageKind kind = PageKind::kIndex;
  std::string path;  // decoded
  uint32_t disc_id = 0;
  int32_t track = -1;
  char filter = kFilterAll;  // kLetter: 'A'..'Z', kFilterDigits, kFilterOther
};

inline constexpr size_t kMaxAddressPath = 1023;

// S_OK, or INET_E_INVALID_URL for another scheme, an empty, overlong or
// NUL-containing path, or an alpha word that is none of the letters,
// "digits" or "other" (any case for the two words, capitals only for the
// letters). `address` is UTF-8.
HRESULT ParsePageAddress(std::string_view address, PageAddress* out);

// Replaces every "%XX" by the byte it gives; a "%" without two hexadecimal
// digits after it stays as it is.
std::string DecodeAddressPath(std::string_view path);

// Addresses as pages link to them. The path is written so that
// ParsePageAddress gives it back: "%", "?", "#", quotes, angle brackets,
// blanks and control bytes as "%XX", everything else unchanged.
std::string IndexAddress(std::string_view path);
std::string DiscAddress(std::string_view path, uint32_t disc_id);
std::string TrackAddress(std::string_view path, uint32_t disc_id, int32_t track);
std::string LetterAddress(std::string_view path, char filter);
std::string EncodeAddressPath(std::string_view path);

}  // namespace rekka::pages
