#include "tuneport/export/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tuneport {

HRESULT ResultFromErrno(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return STG_E_MEDIUMFULL;
    case EACCES:
    case EPERM:
      return STG_E_ACCESSDENIED;
    case EROFS:
      return STG_E_DISKISWRITEPROTECTED;
    case ENOENT:
    case ENOTDIR:
      return STG_E_PATHNOTFOUND;
    case ENOMEM:
      return E_OUTOFMEMORY;
    default:
      return STG_E_WRITEFAULT;
  }
}

HRESULT MakeFolder(const std::string& path, std::string* reason) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (!error) return S_OK;
  *reason = error.message();
  return ResultFromErrno(error.value());
}

HRESULT SyncFolder(const std::string& path, std::string* reason) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = 0;
  if (fd < 0 || ::syncfs(fd) != 0) error = errno;
  if (fd >= 0) ::close(fd);
  if (error == 0) return S_OK;
  *reason = std::strerror(error);
  return ResultFromErrno(error);
}

namespace {

// Six letters and digits no other writer of the folder can guess.
std::string RandomTag() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto mix = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                     static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(mix >> (8 * i));
  }
  std::string tag;
  for (uint8_t b : bytes) tag += kAlphabet[b % (sizeof kAlphabet - 1)];
  return tag;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() {
  if (file_) std::fclose(file_);
  if (made_ && !committed_) ::unlink(part_path_.c_str());
}

HRESULT OutputFile::Fail(int error) {
  if (SUCCEEDED(state_)) {
    state_ = ResultFromErrno(error);
    reason_ = std::strerror(error);
  }
  return state_;
}

// The temporary is made new under a name of its own (O_EXCL), so a link or
// a file someone left at "<path>.part" or at any other name is never
// written through; 0666 less the umask, as any new file gets.
HRESULT OutputFile::Open() {
  constexpr int kAttempts = 16;
  int fd = -1;
  for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
    part_path_ = path_ + "." + RandomTag() + ".part";
    fd = ::open(part_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail(errno);
  made_ = true;
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    const int error = errno;
    ::close(fd);
    return Fail(error);
  }
  return state_;
}

HRESULT OutputFile::Write(std::string_view bytes) {
  if (FAILED(state_)) return state_;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    return Fail(errno);
  }
  return state_;
}

HRESULT OutputFile::Commit(bool sync) {
  if (FAILED(state_)) return state_;
  if (std::fflush(file_) != 0 || (sync && ::fsync(fileno(file_)) != 0)) return Fail(errno);
  int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) return Fail(errno);
  if (std::rename(part_path_.c_str(), path_.c_str()) != 0) return Fail(errno);
  committed_ = true;
  return S_OK;
}

}  // namespace tuneport
