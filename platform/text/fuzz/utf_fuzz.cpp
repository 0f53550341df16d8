// Round trips through every conversion: whatever the input, the output of a
// conversion to UTF-8 is valid UTF-8, and valid text survives both ways.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/utf.h"

namespace {

// Aborts instead of using assert, which vanishes under NDEBUG; the fuzzer reports the abort as a
// crash.
void Check(bool condition) {
  if (!condition) std::abort();
}

bool HasLoneSurrogate(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    // A high unit followed by a low one is skipped as a pair. In high, high, low the first is the
    // lone one.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::text;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::u16string wide = Utf8ToUtf16(bytes);
  Check(!HasLoneSurrogate(wide));
  const std::string back = Utf16ToUtf8(wide);
  Check(IsValidUtf8(back));
  Check(Utf8ToUtf16(back) == wide);
  // Ill-formed bytes come back as EF BF BD, so only valid input can be compared byte for byte.
  if (IsValidUtf8(bytes)) Check(back == bytes);

  const std::string legacy = ToUtf8FromLegacy(bytes);
  Check(IsValidUtf8(legacy));
  Check(IsValidUtf8(Latin1ToUtf8(bytes)));
  Check(IsValidUtf8(Windows1252ToUtf8(bytes)));

  // An odd last byte is dropped. The copy avoids reading misaligned units, and is skipped when
  // empty because `data` may then be null.
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  const std::string narrow = Utf16ToUtf8(units);
  Check(IsValidUtf8(narrow));
  if (!HasLoneSurrogate(units)) Check(Utf8ToUtf16(narrow) == units);
  return 0;
}
