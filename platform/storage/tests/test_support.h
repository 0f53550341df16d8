// Helpers shared by the storage tests and tools: UTF-8/UTF-16 for ASCII-ish
// test names, CRC-32 of stream bytes, deterministic test bytes, temporary
// folders and reading a whole element tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/compound_file.h"

namespace vantrel::storage::testing {

std::u16string U16(const std::string& utf8);
std::string U8(const std::u16string& utf16);

uint32_t Crc32(const uint8_t* data, size_t n);

// Deterministic bytes: byte i of pattern `seed` (the Python peer scripts
// compute the same).
std::vector<uint8_t> Pattern(uint32_t seed, size_t n);

// A fresh empty folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Every element under `storage` as "D path" / "F path size crc32" lines in
// enumeration order, or the first failing call's result.
HRESULT DumpTree(Storage* storage, const std::string& prefix, std::vector<std::string>* lines);

// Reads a whole stream.
HRESULT ReadAll(Stream* stream, std::vector<uint8_t>* out);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vantrel::storage::testing
