#include "tunebay/int_list.h"

#include <algorithm>

namespace tunebay {

namespace {
constexpr char16_t kOffset = 32;
}

int DecodeIntList(std::u16string_view text, int capacity, int* out) {
  if (text.empty() || text[0] < kOffset) return 0;
  const size_t count = text[0] - kOffset;
  if (count != text.size() - 1) return 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] < kOffset) return 0;
  }
  const int n = static_cast<int>(std::min(count, static_cast<size_t>(std::max(capacity, 0))));
  for (int i = 0; i < n; ++i) out[i] = text[static_cast<size_t>(i) + 1] - kOffset;
  return n;
}

HRESULT EncodeIntList(int count, const int* values, std::u16string* text) {
  if (count < 0 || count > kIntListMaxValue) return E_INVALIDARG;
  std::u16string encoded(1, static_cast<char16_t>(count + kOffset));
  for (int i = 0; i < count; ++i) {
    if (values[i] < 0 || values[i] > kIntListMaxValue) return E_INVALIDARG;
    encoded.push_back(static_cast<char16_t>(values[i] + kOffset));
  }
  *text = std::move(encoded);
  return S_OK;
}

}  // namespace tunebay
