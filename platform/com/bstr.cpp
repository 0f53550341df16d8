/*
 * Allocates, measures, converts and frees length-prefixed UTF-16 texts. SysAllocStringLen is where
 * blocks are made: the other allocating functions end in it, and the length functions read back
 * the prefix it wrote. Callers hold a pointer four bytes into the block, so freeing and measuring
 * must first step back to its start.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/text/utf.h"

// Layout: [uint32 byte length][units...][0 unit]. The block comes from
// malloc, so the units are suitably aligned four bytes into it.
namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

unsigned char* BlockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kPrefix; }

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
  // Keeps prefix, units and terminator together within 32 bits: the largest length, 2147483644,
  // needs 4 + 4294967288 + 2 = 4294967294 bytes.
  constexpr uint32_t kMaxLength = (std::numeric_limits<uint32_t>::max() - kPrefix) / 2 - 1;
  if (length > kMaxLength) return nullptr;
  uint32_t bytes = length * static_cast<uint32_t>(sizeof(OLECHAR));
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, kPrefix);
  BSTR result = reinterpret_cast<BSTR>(block + kPrefix);
  if (text) std::memcpy(result, text, bytes);
  result[length] = 0;
  return result;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  uint32_t length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (text) std::free(BlockOf(text));
}

uint32_t SysStringByteLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, BlockOf(text), kPrefix);
  return bytes;
}

uint32_t SysStringLen(BSTR text) {
  // The prefix counts bytes, so a prefix of 6 means 3 units; zero units inside the text count too.
  return SysStringByteLen(text) / static_cast<uint32_t>(sizeof(OLECHAR));
}

namespace vantrel::com {

BSTR BstrFromUtf16(std::u16string_view text) {
  // Checked before the cast, which would otherwise cut a size of 2^32 + 1 down to 1 and silently
  // copy a single unit.
  if (text.size() > std::numeric_limits<uint32_t>::max()) return nullptr;
  return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
}

BSTR BstrFromUtf8(std::string_view utf8) { return BstrFromUtf16(text::Utf8ToUtf16(utf8)); }

std::u16string_view BstrView(BSTR text) {
  if (!text) return {};
  return std::u16string_view(text, SysStringLen(text));
}

std::string Utf8FromBstr(BSTR text) { return text::Utf16ToUtf8(BstrView(text)); }

}  // namespace vantrel::com
