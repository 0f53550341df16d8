#include "platform/storage/sector_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/storage/cfb_format.h"

namespace vantrel::storage {
namespace {

// The process-wide crash seam: VANTREL_STORAGE_CRASH_AFTER_WRITES=N ends the
// process before its (N+1)-th sector write to any compound file. Counting
// starts when the first file of the process is opened or created with the
// variable set.
struct CrashSeam {
  std::mutex mutex;
  bool armed = false;
  uint64_t limit = 0;
  uint64_t count = 0;
};

CrashSeam& Seam() {
  static CrashSeam seam;
  return seam;
}

void ArmCrashSeamFromEnvironment() {
  const char* value = std::getenv("VANTREL_STORAGE_CRASH_AFTER_WRITES");
  if (value == nullptr || *value == '\0') return;
  char* end = nullptr;
  unsigned long long n = std::strtoull(value, &end, 10);
  if (end == value || *end != '\0') return;
  CrashSeam& seam = Seam();
  std::lock_guard<std::mutex> lock(seam.mutex);
  if (seam.armed) return;
  seam.armed = true;
  seam.limit = n;
  seam.count = 0;
}

// How many of `wanted` sector writes may still happen before the crash seam
// fires; counts them as done.
uint64_t CrashSeamAllowance(uint64_t wanted) {
  CrashSeam& seam = Seam();
  std::lock_guard<std::mutex> lock(seam.mutex);
  if (!seam.armed) return wanted;
  uint64_t left = seam.limit > seam.count ? seam.limit - seam.count : 0;
  uint64_t allowed = wanted < left ? wanted : left;
  seam.count += allowed;
  return allowed;
}

// The power-cut seam: VANTREL_STORAGE_WRITE_LOG=PATH appends every write
// that reaches a compound file of the process to PATH as a record 'M'
// (table, directory or header bytes) or 'D' (stream bytes), a little-endian
// u64 offset, u32 length and the bytes, and every completed fsync as 'S'.
// Tests replay the log onto a copy of the file as a power cut would leave it.
int WriteLog() {
  static const int fd = [] {
    const char* path = std::getenv("VANTREL_STORAGE_WRITE_LOG");
    if (path == nullptr || *path == '\0') return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }();
  return fd;
}

void LogWrite(char kind, uint64_t offset, const uint8_t* data, uint32_t n) {
  const int fd = WriteLog();
  if (fd < 0) return;
  std::string record(1, kind);
  for (int i = 0; i < 8; ++i) record.push_back(static_cast<char>(offset >> (8 * i)));
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>(n >> (8 * i)));
  record.append(reinterpret_cast<const char*>(data), n);
  if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) ::_exit(87);
}

HRESULT ErrnoToResult(int error) {
  switch (error) {
    case ENOENT: return STG_E_FILENOTFOUND;
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM: return STG_E_ACCESSDENIED;
    case EROFS: return STG_E_DISKISWRITEPROTECTED;
    case EEXIST: return STG_E_FILEALREADYEXISTS;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return STG_E_MEDIUMFULL;
    case ENOMEM: return STG_E_INSUFFICIENTMEMORY;
    default: return STG_E_UNKNOWN;
  }
}

}  // namespace

SectorFile::SectorFile(int fd, uint64_t size, std::optional<uint64_t> drop_after)
    : fd_(fd), size_(size), drop_after_(drop_after) {}

SectorFile::~SectorFile() { ::close(fd_); }

HRESULT SectorFile::Lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return S_OK;
  if (errno == EWOULDBLOCK) return STG_E_SHAREVIOLATION;
  return STG_E_LOCKVIOLATION;
}

HRESULT SectorFile::Create(const std::string& path, std::optional<uint64_t> drop_after,
                           std::unique_ptr<SectorFile>* out) {
  ArmCrashSeamFromEnvironment();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoToResult(errno);
  if (HRESULT hr = Lock(fd); FAILED(hr)) {
    ::close(fd);
    return hr;
  }
  out->reset(new SectorFile(fd, 0, drop_after));
  return S_OK;
}

HRESULT SectorFile::Open(const std::string& path, std::optional<uint64_t> drop_after,
                         std::unique_ptr<SectorFile>* out) {
  ArmCrashSeamFromEnvironment();
  // A file replaced by a rename (a compacted catalogue) while this opener
  // held its old inode is opened again, so nobody writes to a file that is
  // gone from its folder.
  for (int attempt = 0;; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return ErrnoToResult(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return STG_E_ACCESSDENIED;
    }
    if (HRESULT hr = Lock(fd); FAILED(hr)) {
      ::close(fd);
      return hr;
    }
    struct stat now {};
    if (attempt < 8 && (::stat(path.c_str(), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev)) {
      ::close(fd);
      continue;
    }
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return STG_E_ACCESSDENIED;
    }
    out->reset(new SectorFile(fd, static_cast<uint64_t>(st.st_size), drop_after));
    return S_OK;
  }
}

uint32_t SectorFile::sector_count() const {
  if (size_ <= cfb::kSectorSize) return 0;
  uint64_t n = (size_ - cfb::kSectorSize + cfb::kSectorSize - 1) / cfb::kSectorSize;
  return n > cfb::kMaxRegularSector ? cfb::kMaxRegularSector : static_cast<uint32_t>(n);
}

HRESULT SectorFile::Read(uint64_t offset, void* buffer, size_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return STG_E_READFAULT;
    }
    if (got == 0) {
      std::memset(p + done, 0, n - done);
      break;
    }
    done += static_cast<size_t>(got);
  }
  return S_OK;
}

HRESULT SectorFile::Write(uint64_t offset, const void* data, size_t n, bool stream_bytes) {
  if (n == 0) return S_OK;
  ++write_calls_;
  const uint64_t first_sector = offset / cfb::kSectorSize;
  const uint64_t sectors = (offset + n - 1) / cfb::kSectorSize - first_sector + 1;
  // Sectors allowed by the in-process seam, then by the process-wide one.
  uint64_t allowed = sectors;
  bool dropped = false;
  if (drop_after_) {
    uint64_t left = *drop_after_ > writes_ ? *drop_after_ - writes_ : 0;
    if (left < allowed) {
      allowed = left;
      dropped = true;
    }
  }
  uint64_t granted = CrashSeamAllowance(allowed);
  bool crash = granted < allowed;
  allowed = granted;
  writes_ += allowed;
  size_t bytes = n;
  if (allowed < sectors) {
    uint64_t end = (first_sector + allowed) * cfb::kSectorSize;
    bytes = end > offset ? static_cast<size_t>(end - offset) : 0;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < bytes) {
    ssize_t put = ::pwrite(fd_, p + done, bytes - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return ErrnoToResult(errno) == STG_E_MEDIUMFULL ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    }
    done += static_cast<size_t>(put);
  }
  if (offset + done > size_) size_ = offset + done;
  if (done > 0) LogWrite(stream_bytes ? 'D' : 'M', offset, p, static_cast<uint32_t>(done));
  if (crash) ::_exit(86);
  if (dropped) return STG_E_WRITEFAULT;
  return S_OK;
}

HRESULT SectorFile::Sync() {
  if (::fsync(fd_) != 0) return STG_E_WRITEFAULT;
  LogWrite('S', 0, nullptr, 0);
  return S_OK;
}

}  // namespace vantrel::storage
