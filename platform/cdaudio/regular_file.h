// A file a disc image is read from, opened without ever waiting: a FIFO
// opens at once with O_NONBLOCK (and would make a reader wait for a writer),
// so every file is opened that way and refused unless the open file is a
// regular one. Opening a device is not asked for here: names that are only
// looked at go through KindOfFile, which opens nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/hresult.h"

namespace vantrel::cdaudio {

enum class FileKind { kMissing, kRegular, kOther };

// What a path names, symbolic links followed (as libcdio follows them).
FileKind KindOfFile(const std::string& path);

class RegularFile {
 public:
  RegularFile() = default;
  ~RegularFile();
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // S_OK for a regular file; CDAUDIO_E_IMAGE_MISSING when the path names
  // nothing, cannot be opened, or names a FIFO, a device or a folder.
  HRESULT Open(const std::string& path);
  uint64_t size() const { return size_; }
  // Reads exactly `length` bytes at `offset`; CDAUDIO_E_IMAGE_MISSING when
  // the file ends before them or cannot be read.
  HRESULT ReadAt(uint64_t offset, char* out, size_t length) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The first `most` bytes of a regular file (all of a shorter one).
HRESULT ReadRegularFile(const std::string& path, size_t most, std::string* text);

}  // namespace vantrel::cdaudio
