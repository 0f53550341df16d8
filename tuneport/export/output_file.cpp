#include "tuneport/export/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

OutputFile::OutputFile(std::string path) : path_(std::move(path)), part_path_(path_ + ".part") {}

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

HRESULT OutputFile::Open() {
  file_ = std::fopen(part_path_.c_str(), "wb");
  if (!file_) return Fail(errno);
  made_ = true;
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
