// FieldHash: the 32-bit hash that stands for a field name in the file. For
// each byte c of the UTF-8 name, taken as a signed 8-bit value, h = h * 33 + c
// modulo 2^32, starting with 0. Case-sensitive.
#pragma once

#include <cstdint>
#include <string_view>

namespace rekka {

constexpr uint32_t FieldHash(std::string_view name) {
  uint32_t h = 0;
  for (char c : name) {
    h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
  }
  return h;
}

}  // namespace rekka
