// Hive file text from disk: any bytes must decode to a hive (what still
// parses of a damaged one), and whatever decodes must encode to a form that
// decodes whole and stays the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/hive_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::registry::internal;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  KeyNode root;
  DecodeHive(text, &root);
  std::string encoded = EncodeHive(root);
  KeyNode again;
  if (FAILED(DecodeHive(encoded, &again)) || EncodeHive(again) != encoded) std::abort();
  return 0;
}
