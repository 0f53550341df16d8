/*
 * Reads the version block of a module file and answers questions about its strings. The
 * constructor loads the block and works out which translation its strings are filed under; the
 * getters then look names up beneath that translation. If any step of loading fails, the object
 * stays empty, and its getters give empty text or a file version of 0 instead of an error. Two
 * free functions turn version text into a packed number or a dotted form.
 */
#include "tunelib/kit/version/file_version_info.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tunelib/kit/version/version_block.h"

namespace {

constexpr std::string_view kTranslationKey = "\\VarFileInfo\\Translation";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Works on a local block and hands it to the object last, so a non-null block_ means that
// translation_ is valid too.
CFileVersionInfo::CFileVersionInfo(const std::string& module_path) {
  uint32_t size = vantrel::version::GetFileVersionInfoSize(module_path);
  if (size == 0) return;
  auto block = std::make_unique<char[]>(size);
  if (!vantrel::version::GetFileVersionInfo(module_path, size, block.get())) return;
  std::string_view entry;
  if (!vantrel::version::VerQueryValue(block.get(), size, kTranslationKey, &entry)) return;
  // The entry holds the language in its low and the code page in its high
  // half; string keys name the language first, so the halves are exchanged.
  std::string text(entry);
  char* end = nullptr;
  unsigned long raw = std::strtoul(text.c_str(), &end, 16);
  // The end pointer must reach the end of the text, which rejects stray characters. The range
  // check matters where unsigned long has 64 bits.
  if (text.empty() || *end != '\0' || raw > 0xFFFFFFFFul) return;
  auto value = static_cast<uint32_t>(raw);
  // For example, 0x04B00409 becomes 0x040904B0.
  translation_ = (value << 16) | (value >> 16);
  block_ = std::move(block);
  block_size_ = size;
}

CFileVersionInfo::~CFileVersionInfo() = default;

std::string CFileVersionInfo::GetStringValue(const std::string& name) const {
  if (!block_) return {};
  char key[256];
  // The translation is padded to eight digits, so 0x040904B0 is looked up as 040904b0 with its
  // leading zero.
  std::snprintf(key, sizeof key, "\\StringFileInfo\\%08lx\\%s",
                static_cast<unsigned long>(translation_), name.c_str());
  std::string_view value;
  if (!vantrel::version::VerQueryValue(block_.get(), block_size_, key, &value)) return {};
  return std::string(value);
}

uint32_t CFileVersionInfo::GetFileVersion() const { return PackFileVersion(GetStringValue("FileVersion")); }
std::string CFileVersionInfo::GetProductName() const { return GetStringValue("ProductName"); }
std::string CFileVersionInfo::GetProductVersion() const { return GetStringValue("ProductVersion"); }
std::string CFileVersionInfo::GetSpecialBuild() const { return GetStringValue("SpecialBuild"); }

std::string CFileVersionInfo::GetFormattedProductVersion() const {
  return FormatProductVersion(GetProductVersion());
}

std::string CFileVersionInfo::ModulePathOf(const void* address) {
  Dl_info info;
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  std::string path = info.dli_fname;
  if (!path.empty() && path[0] == '/') return path;
  // A name without a folder is the program as it was started: its file is
  // /proc/self/exe. A relative path is made absolute while it still holds.
  char buffer[PATH_MAX];
  // If realpath fails, control falls through to the program's own path.
  if (path.find('/') != std::string::npos && realpath(path.c_str(), buffer) != nullptr) return buffer;
  // readlink writes no closing NUL, hence the explicit length below.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

// Blanks after a comma are accepted, since %u skips them; one before a comma ends the match and
// gives 0. Each number must fit in a byte, or it runs into the one above.
uint32_t PackFileVersion(const std::string& file_version) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (std::sscanf(file_version.c_str(), "%u,%u,%u,%u", &a, &b, &c, &d) != 4) return 0;
  return ((((a << 8) | b) << 8 | c) << 8) | d;
}

// Each pass removes at least one space, so the loop ends. " 3 , 1 " loses its leading space, then
// the two inner ones, then the last, leaving "3,1", and the comma becomes a dot: "3.1".
std::string FormatProductVersion(std::string version) {
  for (size_t at; (at = version.find(' ')) != std::string::npos;) {
    if (at == 0) {
      size_t first = 0;
      while (first < version.size() && IsSpace(version[first])) ++first;
      version.erase(0, first);
    } else if (at + 1 == version.size()) {
      size_t last = version.size();
      while (last > 0 && IsSpace(version[last - 1])) --last;
      version.erase(last);
    } else {
      version.erase(at, 1);
    }
  }
  for (char& ch : version) {
    if (ch == ',') ch = '.';
  }
  return version;
}

bool IsIE4OrLater() { return true; }
