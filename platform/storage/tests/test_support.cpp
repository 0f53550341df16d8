/*
 * Turns storage contents into values that tests can compare. DumpTree walks a storage depth first,
 * converts names with U8, fetches each stream through ReadAll and reduces it to a size and Crc32,
 * so two files with different sector layouts can still give equal lines. Pattern and U16 work the
 * other way, supplying the bytes and names that tests put in. Failures of storage calls come back
 * as HRESULTs, while TempDir throws if it cannot create its folder.
 */
#include "platform/storage/tests/test_support.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantrel::storage::testing {

// The lead byte decides the length: C3 A9 gives (3 << 6) | 0x29 = 0xE9. Continuation bytes are
// masked but not checked, and a lone byte from 0x80 to 0xBF passes through as a unit of the same
// value.
std::u16string U16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t len = 1;
    if (c >= 0xF0 && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      len = 4;
    } else if (c >= 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      len = 3;
    } else if (c >= 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      len = 2;
    }
    // Code points past 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // splits into D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string U8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // Reverses the split in U16, and the extra ++i skips the second half of the pair. A high
    // surrogate at the very end of the string has no partner and is written as three bytes.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size()) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// The common reflected CRC-32, as in zlib; empty input gives 0. The table is built once, on the
// first call.
uint32_t Crc32(const uint8_t* data, size_t n) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> Pattern(uint32_t seed, size_t n) {
  std::vector<uint8_t> out(n);
  // The i >> 9 term makes neighbouring 512-byte sectors differ. Without it the bytes would repeat
  // every 256, and sectors read in the wrong order would go unnoticed. For seed 1, byte 0 is 131
  // and byte 512 is 132.
  for (size_t i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>((seed * 131u + static_cast<uint32_t>(i) * 7u + static_cast<uint32_t>(i >> 9)) & 0xFF);
  return out;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "storage-test-XXXXXX").string();
  // mkdtemp replaces the X's in the string's own buffer, so tmpl holds the real folder name
  // afterwards.
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

HRESULT ReadAll(Stream* stream, std::vector<uint8_t>* out) {
  uint64_t size = 0;
  if (HRESULT hr = stream->Stat(&size); FAILED(hr)) return hr;
  // Makes the result independent of where the caller left the stream's position.
  if (HRESULT hr = stream->Seek(0, SeekOrigin::Set, nullptr); FAILED(hr)) return hr;
  out->assign(static_cast<size_t>(size), 0);
  uint32_t got = 0;
  if (HRESULT hr = stream->Read(out->data(), static_cast<uint32_t>(size), &got); FAILED(hr)) return hr;
  // Compares with the full 64-bit size, so a short read fails, and so does a stream too long for
  // Read's 32-bit count.
  if (got != size) return E_FAIL;
  return S_OK;
}

HRESULT DumpTree(Storage* storage, const std::string& prefix, std::vector<std::string>* lines) {
  std::vector<ElementInfo> items;
  if (HRESULT hr = storage->Enumerate(&items); FAILED(hr)) return hr;
  for (const ElementInfo& item : items) {
    const std::string path = prefix + U8(item.name);
    if (item.type == ElementInfo::Type::Storage) {
      // The parent's line precedes its children's, whose paths extend it: "D sub" and then "F
      // sub/big 70000" with the checksum.
      lines->push_back("D " + path);
      StoragePtr child;
      if (HRESULT hr = storage->OpenStorage(item.name, &child); FAILED(hr)) return hr;
      if (HRESULT hr = DumpTree(child.get(), path + "/", lines); FAILED(hr)) return hr;
    } else {
      StreamPtr stream;
      if (HRESULT hr = storage->OpenStream(item.name, &stream); FAILED(hr)) return hr;
      std::vector<uint8_t> bytes;
      if (HRESULT hr = ReadAll(stream.get(), &bytes); FAILED(hr)) return hr;
      char crc[16];
      std::snprintf(crc, sizeof crc, "%08x", Crc32(bytes.data(), bytes.size()));
      lines->push_back("F " + path + " " + std::to_string(bytes.size()) + " " + crc);
    }
  }
  return S_OK;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vantrel::storage::testing
