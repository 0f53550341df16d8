// Hive file text from disk: any bytes must decode to a hive or to the
// corruption result, and whatever decodes must encode to a stable form.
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
  if (FAILED(DecodeHive(text, &root))) return 0;
  std::string encoded = EncodeHive(root);
  KeyNode again;
  if (FAILED(DecodeHive(encoded, &again)) || EncodeHive(again) != encoded) std::abort();
  return 0;
}
