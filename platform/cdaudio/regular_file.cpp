#include "platform/cdaudio/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/cdaudio/cd_errors.h"

namespace vantrel::cdaudio {

FileKind KindOfFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return FileKind::kMissing;
  return S_ISREG(st.st_mode) ? FileKind::kRegular : FileKind::kOther;
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) close(fd_);
}

HRESULT RegularFile::Open(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return CDAUDIO_E_IMAGE_MISSING;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return CDAUDIO_E_IMAGE_MISSING;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  return S_OK;
}

HRESULT RegularFile::ReadAt(uint64_t offset, char* out, size_t length) const {
  while (length > 0) {
    const ssize_t n = pread(fd_, out, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return CDAUDIO_E_IMAGE_MISSING;
    out += n;
    length -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return S_OK;
}

HRESULT ReadRegularFile(const std::string& path, size_t most, std::string* text) {
  RegularFile file;
  HRESULT hr = file.Open(path);
  if (FAILED(hr)) return hr;
  text->assign(static_cast<size_t>(std::min<uint64_t>(file.size(), most)), '\0');
  return file.ReadAt(0, text->data(), text->size());
}

}  // namespace vantrel::cdaudio
