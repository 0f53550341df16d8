#include "rekka/pages/cover_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace rekka::pages {

namespace {

bool IsPrivateFolder(const char* path) {
  struct stat st {};
  return path && *path == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool IsFolder(const char* path) {
  struct stat st {};
  return path && *path == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::string CoverFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsPrivateFolder(runtime)) return runtime;
  const char* tmp = std::getenv("TMPDIR");
  if (IsFolder(tmp)) return tmp;
  return "/tmp";
}

bool CoverFiles::Write(std::string_view bytes, std::string* file_name) {
  std::string name = CoverFolder() + "/rkcXXXXXX.jpg";
  // mkstemps makes the file with O_EXCL and mode 0600: no other user can
  // read it or have made it first.
  int fd = mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes);
  if (close(fd) != 0) ok = false;
  if (!ok) {
    unlink(name.c_str());
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  files_.push_back(name);
  *file_name = std::move(name);
  return true;
}

void CoverFiles::DeleteAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string& f : files_) unlink(f.c_str());
  files_.clear();
}

size_t CoverFiles::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_.size();
}

}  // namespace rekka::pages
