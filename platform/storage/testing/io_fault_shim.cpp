// A disk that fails on demand, for tests of how writers report a full or
// failing disk. Preloaded into a program (LD_PRELOAD) or linked into a test
// program, it stands in front of the C library's fsync and pwrite:
//
//   VANTREL_IO_FAULT_PATH=TEXT    only files whose path contains TEXT fail
//                                 (default: every file)
//   VANTREL_IO_FAULT_FSYNC=1      fsync fails with EIO
//   VANTREL_IO_FAULT_PWRITES=N    N more pwrites succeed, every later one
//                                 fails with ENOSPC (counting starts again
//                                 whenever the value changes)
//   VANTREL_IO_FAULT_READONLY=1   opening for writing fails with EACCES, as
//                                 a read-only file does for a user who is
//                                 not root (tests run as root)
//
// The variables are read at every call, so a test arms and disarms the
// fault with setenv and unsetenv.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool PathMatches(int fd) {
  const char* part = std::getenv("VANTREL_IO_FAULT_PATH");
  if (!part || !*part) return true;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  return std::strstr(path, part) != nullptr;
}

bool FsyncFails(int fd) {
  const char* armed = std::getenv("VANTREL_IO_FAULT_FSYNC");
  return armed && std::strcmp(armed, "1") == 0 && PathMatches(fd);
}

bool PwriteFails(int fd) {
  static std::mutex mutex;
  static std::string armed_with;
  static long left = 0;
  const char* value = std::getenv("VANTREL_IO_FAULT_PWRITES");
  if (!value || !*value || !PathMatches(fd)) return false;
  std::lock_guard<std::mutex> lock(mutex);
  if (armed_with != value) {
    armed_with = value;
    left = std::strtol(value, nullptr, 10);
  }
  if (left > 0) {
    --left;
    return false;
  }
  return true;
}

bool OpenRefused(const char* path, int flags) {
  const char* armed = std::getenv("VANTREL_IO_FAULT_READONLY");
  if (!armed || std::strcmp(armed, "1") != 0 || (flags & O_ACCMODE) == O_RDONLY) return false;
  const char* part = std::getenv("VANTREL_IO_FAULT_PATH");
  return !part || !*part || std::strstr(path, part) != nullptr;
}

}  // namespace

extern "C" {

// Tests call this to make sure the shim is in front of the C library.
__attribute__((visibility("default"))) int vantrel_io_fault_shim_present() { return 1; }

__attribute__((visibility("default"))) int fsync(int fd) {
  if (FsyncFails(fd)) {
    errno = EIO;
    return -1;
  }
  static const auto real = Real<int (*)(int)>("fsync");
  return real(fd);
}

__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* data, size_t count,
                                                      off_t offset) {
  if (PwriteFails(fd)) {
    errno = ENOSPC;
    return -1;
  }
  static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return real(fd, data, count, offset);
}

__attribute__((visibility("default"))) ssize_t pwrite64(int fd, const void* data, size_t count,
                                                        off_t offset) {
  return pwrite(fd, data, count, offset);
}

// open and open64 alike: the mode is there only for a file that may be made.
#define VANTREL_SHIM_OPEN(name)                                                  \
  __attribute__((visibility("default"))) int name(const char* path, int flags, ...) { \
    mode_t mode = 0;                                                             \
    if (flags & (O_CREAT | O_TMPFILE)) {                                         \
      va_list args;                                                              \
      va_start(args, flags);                                                     \
      mode = static_cast<mode_t>(va_arg(args, unsigned int));                    \
      va_end(args);                                                              \
    }                                                                            \
    if (OpenRefused(path, flags)) {                                              \
      errno = EACCES;                                                            \
      return -1;                                                                 \
    }                                                                            \
    static const auto real = Real<int (*)(const char*, int, ...)>(#name);        \
    return real(path, flags, mode);                                              \
  }

VANTREL_SHIM_OPEN(open)
VANTREL_SHIM_OPEN(open64)

}  // extern "C"
