#include "tunelib/kit/version/version_block.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace vantrel::version {
namespace {

constexpr char kSectionName[] = ".vantrel.version";
constexpr std::string_view kMagic = "VTRLVER1\n";
constexpr uint64_t kMaxBlock = 64 * 1024;
constexpr uint16_t kMaxSections = 4096;

class File {
 public:
  explicit File(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool Read(uint64_t offset, void* data, uint64_t size) const {
    if (fd_ < 0) return false;
    auto* out = static_cast<char*>(data);
    while (size > 0) {
      ssize_t got = pread(fd_, out, size, static_cast<off_t>(offset));
      if (got <= 0) return false;
      out += got;
      offset += static_cast<uint64_t>(got);
      size -= static_cast<uint64_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

struct Extent {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Where the section lies in a 64-bit ELF file; size 0 when it is not there.
Extent FindSection(const File& file) {
  Elf64_Ehdr header;
  if (!file.Read(0, &header, sizeof header)) return {};
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
      header.e_shnum > kMaxSections || header.e_shstrndx >= header.e_shnum) {
    return {};
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (!file.Read(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return {};
  const Elf64_Shdr& names = sections[header.e_shstrndx];
  if (names.sh_size == 0 || names.sh_size > (1u << 20)) return {};
  std::vector<char> name_table(names.sh_size + 1, '\0');
  if (!file.Read(names.sh_offset, name_table.data(), names.sh_size)) return {};
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_name >= names.sh_size || s.sh_type == SHT_NOBITS) continue;
    if (std::strcmp(&name_table[s.sh_name], kSectionName) != 0) continue;
    if (s.sh_size < kMagic.size() || s.sh_size > kMaxBlock) return {};
    return {s.sh_offset, s.sh_size};
  }
  return {};
}

}  // namespace

uint32_t GetFileVersionInfoSize(const std::string& path) {
  File file(path);
  return static_cast<uint32_t>(FindSection(file).size);
}

bool GetFileVersionInfo(const std::string& path, uint32_t size, void* data) {
  File file(path);
  Extent where = FindSection(file);
  if (where.size != size || !file.Read(where.offset, data, size)) return false;
  return std::string_view(static_cast<const char*>(data), kMagic.size()) == kMagic;
}

bool VerQueryValue(const void* block, uint32_t size, std::string_view key,
                   std::string_view* value) {
  std::string_view text(static_cast<const char*>(block), size);
  if (!text.starts_with(kMagic)) return false;
  text.remove_prefix(kMagic.size());
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
      *value = line.substr(key.size() + 1);
      return true;
    }
  }
  return false;
}

}  // namespace vantrel::version
