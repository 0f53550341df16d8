// The fuzz input written to a file of its own, for targets whose code under
// test reads files. One path per target and process in $TMPDIR (or /tmp);
// the file goes again with the object, so hours of fuzzing leave nothing
// behind.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantrel::fuzz {

class ScratchFile {
 public:
  ScratchFile(const char* target, const uint8_t* data, size_t size) {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + target + "-" +
            std::to_string(::getpid());
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (!f) return;
    ok_ = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok_ = std::fclose(f) == 0 && ok_;
  }
  ~ScratchFile() { ::unlink(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace vantrel::fuzz
