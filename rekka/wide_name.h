// Zero-terminated wide names and paths at the interfaces, and their hashes.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/hresult.h"
#include "platform/text/utf.h"
#include "rekka/field_hash.h"

namespace rekka {

inline std::u16string_view WideView(const OLECHAR* text) {
  return text ? std::u16string_view(text) : std::u16string_view();
}
inline bool IsNullOrEmpty(const OLECHAR* text) { return !text || !*text; }
inline uint32_t HashOfWideName(const OLECHAR* name) {
  return FieldHash(vantrel::text::Utf16ToUtf8(WideView(name)));
}

// Runs an interface method's body; exceptions never cross the interface.
template <class Body>
HRESULT Guarded(Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace rekka
