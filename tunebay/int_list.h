// The integer list form of the catalogue ("PlayList" of a disc record,
// "MenuShape2" of the settings): one text character per number, each number
// plus 32, the first character being the count plus 32. Count and values lie
// in 0..222, so every character is printable ASCII or Latin-1 and the list
// fits one text field. The empty list is a single space.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace tunebay {

inline constexpr int kIntListMaxValue = 222;

// Reads at most `capacity` values into out and returns how many were read.
// A text that is not a well-formed list (first character below 32, a count
// that does not match the characters that follow, a value below 32) reads as
// the empty list. Characters are taken as code points, so a list stored
// through UTF-16 and read back as UTF-8 decodes the same.
int DecodeIntList(std::u16string_view text, int capacity, int* out);

// E_INVALIDARG, and *text untouched, when count or a value lies outside
// 0..222.
HRESULT EncodeIntList(int count, const int* values, std::u16string* text);

}  // namespace tunebay
