#include "platform/storage/sector_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/storage/cfb_format.h"
#include "platform/storage/write_log.h"

namespace vantrel::storage {
namespace {

using cfb::kSectorSize;

// A checkpoint runs at a Sync once the log holds this much, and before any
// write once it holds four times as much, so that the log and the index of
// its sectors stay bounded.
constexpr uint64_t kCheckpointAtSync = 16u << 20;
constexpr uint64_t kCheckpointAtWrite = 64u << 20;

// The process-wide crash seam: VANTREL_STORAGE_CRASH_AFTER_WRITES=N ends the
// process before its (N+1)-th sector write to any compound file or its log.
// Counting starts when the first file of the process is opened or created
// with the variable set.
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

std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out(real);
  std::free(real);
  return out;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

SectorFile::SectorFile(int fd, std::string path, std::optional<uint64_t> drop_after)
    : fd_(fd), path_(std::move(path)), drop_after_(drop_after) {}

SectorFile::~SectorFile() {
  if (log_ && !failed_) {
    // A file replaced by another under its name (a compacted copy) is
    // not worth finishing: its log is simply dropped.
    struct stat named {};
    const bool replaced = ::stat(path_.c_str(), &named) != 0 ||
                          FileIdentity{named.st_dev, named.st_ino} != identity_;
    if (replaced || SUCCEEDED(Checkpoint(false))) log_->Remove();
  }
  log_.reset();
  ::close(fd_);
}

HRESULT SectorFile::Lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return S_OK;
  if (errno == EWOULDBLOCK) return STG_E_SHAREVIOLATION;
  return STG_E_LOCKVIOLATION;
}

HRESULT SectorFile::Identify() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return STG_E_ACCESSDENIED;
  identity_ = {st.st_dev, st.st_ino};
  owner_ = st.st_uid;
  mode_ = st.st_mode;
  size_ = static_cast<uint64_t>(st.st_size);
  return S_OK;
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
  std::unique_ptr<SectorFile> file(new SectorFile(fd, RealPath(path), drop_after));
  if (HRESULT hr = file->Identify(); FAILED(hr)) return hr;
  file->file_number_ = write_log::Opened(file->path_, file->identity_.inode, true);
  file->logged_ = false;
  *out = std::move(file);
  return S_OK;
}

HRESULT SectorFile::Open(const std::string& path, std::optional<uint64_t> drop_after,
                         std::unique_ptr<SectorFile>* out) {
  ArmCrashSeamFromEnvironment();
  // A file replaced by a rename (a compacted catalogue) while this opener
  // held its old inode is opened again, so nobody writes to a file that is
  // gone from its folder.
  for (int attempt = 0;; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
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
    std::unique_ptr<SectorFile> file(new SectorFile(fd, RealPath(path), drop_after));
    if (HRESULT hr = file->Identify(); FAILED(hr)) return hr;
    file->file_number_ = write_log::Opened(file->path_, file->identity_.inode, false);
    if (HRESULT hr = file->ApplyLeftLog(); FAILED(hr)) return hr;
    *out = std::move(file);
    return S_OK;
  }
}

// The frames a crash or power cut left in the log are written into the file
// again (all of them were, or were about to be), the file synced, the log
// removed. Interrupted, this simply runs again at the next open.
HRESULT SectorFile::ApplyLeftLog() {
  bool any = false;
  HRESULT hr = WriteAheadLog::Recover(LogPath(), identity_, owner_,
                                      [&](uint32_t sector, const uint8_t* data, uint32_t count) {
                                        any = true;
                                        return WriteFile(uint64_t{sector} * kSectorSize, data,
                                                         size_t{count} * kSectorSize);
                                      });
  if (FAILED(hr) || hr == S_FALSE) return FAILED(hr) ? hr : S_OK;
  if (any) {
    if (HRESULT synced = SyncFile(); FAILED(synced)) return synced;
  }
  if (::unlink(LogPath().c_str()) == 0) write_log::Unlinked(LogPath());
  return S_OK;
}

uint32_t SectorFile::sector_count() const {
  if (size_ <= kSectorSize) return 0;
  uint64_t n = (size_ - kSectorSize + kSectorSize - 1) / kSectorSize;
  return n > cfb::kMaxRegularSector ? cfb::kMaxRegularSector : static_cast<uint32_t>(n);
}

HRESULT SectorFile::ReadFile(uint64_t offset, uint8_t* p, size_t n) {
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

// The file's bytes, with every sector the log holds taken from the log.
HRESULT SectorFile::Read(uint64_t offset, void* buffer, size_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  if (!log_ || log_->sectors().empty()) return ReadFile(offset, p, n);
  uint64_t at = offset;
  const uint64_t end = offset + n;
  while (at < end) {
    const uint64_t sector = at / kSectorSize;
    const uint64_t sector_end = std::min(end, (sector + 1) * kSectorSize);
    uint64_t logged = 0;
    if (sector <= UINT32_MAX && log_->Find(static_cast<uint32_t>(sector), &logged)) {
      HRESULT hr = log_->ReadAt(logged + at % kSectorSize, p + (at - offset), sector_end - at);
      if (FAILED(hr)) return hr;
      at = sector_end;
      continue;
    }
    // A run of sectors the log does not hold, read from the file at once.
    uint64_t run_end = sector_end;
    while (run_end < end && !log_->Find(static_cast<uint32_t>(run_end / kSectorSize), &logged))
      run_end = std::min(end, run_end + kSectorSize);
    HRESULT hr = ReadFile(at, p + (at - offset), run_end - at);
    if (FAILED(hr)) return hr;
    at = run_end;
  }
  return S_OK;
}

uint64_t SectorFile::Allowance(uint64_t wanted, bool* dropped, bool* crash) {
  uint64_t allowed = wanted;
  *dropped = false;
  if (drop_after_) {
    uint64_t left = *drop_after_ > writes_ ? *drop_after_ - writes_ : 0;
    if (left < allowed) {
      allowed = left;
      *dropped = true;
    }
  }
  const uint64_t granted = CrashSeamAllowance(allowed);
  *crash = granted < allowed;
  writes_ += granted;
  return granted;
}

// Straight into the file: a new file before its first sync, a checkpoint,
// a log applied at opening.
HRESULT SectorFile::WriteFile(uint64_t offset, const uint8_t* p, size_t n) {
  const uint64_t first_sector = offset / kSectorSize;
  const uint64_t sectors = (offset + n - 1) / kSectorSize - first_sector + 1;
  bool dropped = false, crash = false;
  const uint64_t allowed = Allowance(sectors, &dropped, &crash);
  size_t bytes = n;
  if (allowed < sectors) {
    uint64_t end = (first_sector + allowed) * kSectorSize;
    bytes = end > offset ? static_cast<size_t>(end - offset) : 0;
  }
  size_t done = 0;
  while (done < bytes) {
    ssize_t put = ::pwrite(fd_, p + done, bytes - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      return ErrnoToResult(errno) == STG_E_MEDIUMFULL ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    }
    done += static_cast<size_t>(put);
  }
  if (done > 0) write_log::Wrote(file_number_, offset, p, done);
  size_ = std::max(size_, offset + done);
  if (crash) ::_exit(86);
  if (dropped) {
    failed_ = true;
    return STG_E_WRITEFAULT;
  }
  return S_OK;
}

// Writes that go on where the last one ended (a growing stream, a table
// filled entry by entry) start in the sector that write ended in.
HRESULT SectorFile::ReadSectorOfLastFrame(uint64_t sector, uint8_t* out) {
  if (last_sector_ == sector) {
    std::memcpy(out, last_sector_bytes_.data(), kSectorSize);
    return S_OK;
  }
  return Read(sector * kSectorSize, out, kSectorSize);
}

HRESULT SectorFile::StartLog() {
  if (log_) return S_OK;
  return WriteAheadLog::Create(LogPath(), identity_, mode_, &log_);
}

// Whole sectors go to the log: a write of part of one takes the rest of it
// as the earlier writes left it.
HRESULT SectorFile::WriteToLog(uint64_t offset, const uint8_t* p, size_t n) {
  if (HRESULT hr = StartLog(); FAILED(hr)) {
    failed_ = true;
    return hr;
  }
  if (log_->size() >= kCheckpointAtWrite) {
    if (HRESULT hr = Checkpoint(true); FAILED(hr)) return hr;
  }
  const uint64_t first = offset / kSectorSize;
  const uint64_t last = (offset + n - 1) / kSectorSize;
  if (last > cfb::kMaxRegularSector) return STG_E_MEDIUMFULL;
  for (uint64_t from = first; from <= last; from += wal::kMaxFrameSectors) {
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(wal::kMaxFrameSectors, last - from + 1));
    std::vector<uint8_t> whole(size_t{count} * kSectorSize);
    const uint64_t start = from * kSectorSize, stop = start + whole.size();
    const uint64_t a = std::max(start, offset), b = std::min(stop, offset + n);
    if (a > start) {
      if (HRESULT hr = ReadSectorOfLastFrame(from, whole.data()); FAILED(hr)) return hr;
    }
    if (b < stop) {
      if (HRESULT hr = ReadSectorOfLastFrame(from + count - 1, whole.data() + whole.size() - kSectorSize);
          FAILED(hr))
        return hr;
    }
    std::memcpy(whole.data() + (a - start), p + (a - offset), b - a);
    bool dropped = false, crash = false;
    const uint64_t allowed = Allowance(count, &dropped, &crash);
    const size_t bytes = allowed == count ? SIZE_MAX : wal::kFrameHeaderSize + allowed * kSectorSize;
    HRESULT hr = log_->Append(static_cast<uint32_t>(from), whole.data(), count, bytes);
    if (allowed == count && SUCCEEDED(hr)) {
      size_ = std::max(size_, b);
      last_sector_ = from + count - 1;
      std::memcpy(last_sector_bytes_.data(), whole.data() + whole.size() - kSectorSize, kSectorSize);
    } else {
      last_sector_.reset();
    }
    if (crash) ::_exit(86);
    if (dropped || FAILED(hr)) {
      failed_ = true;
      return dropped ? STG_E_WRITEFAULT : hr;
    }
  }
  return S_OK;
}

HRESULT SectorFile::Write(uint64_t offset, const void* data, size_t n) {
  if (n == 0) return S_OK;
  ++write_calls_;
  const auto* p = static_cast<const uint8_t*>(data);
  return logged_ ? WriteToLog(offset, p, n) : WriteFile(offset, p, n);
}

HRESULT SectorFile::SyncFile() {
  if (::fsync(fd_) != 0) return STG_E_WRITEFAULT;
  write_log::Synced(file_number_);
  return S_OK;
}

HRESULT SectorFile::SyncFolder() {
  const std::string folder = FolderOf(path_);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return STG_E_WRITEFAULT;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  if (!ok) return STG_E_WRITEFAULT;
  write_log::FolderSynced(folder);
  folder_synced_ = true;
  return S_OK;
}

HRESULT SectorFile::Sync() {
  if (!logged_) {
    if (HRESULT hr = SyncFile(); FAILED(hr)) return hr;
    logged_ = true;
    return S_OK;
  }
  if (!log_ || log_->synced()) return S_OK;
  if (HRESULT hr = log_->Sync(); FAILED(hr)) return hr;
  // The log must still be found after a power cut.
  if (!folder_synced_) {
    if (HRESULT hr = SyncFolder(); FAILED(hr)) return hr;
  }
  return log_->size() >= kCheckpointAtSync ? Checkpoint(true) : S_OK;
}

// The log's newest copy of every sector into the file, once the log is
// durable; then the file synced and, for a next round, the log emptied. A
// log removed instead may come back after a power cut: it then holds what
// the file holds already.
HRESULT SectorFile::Checkpoint(bool next_round) {
  if (!log_ || log_->sectors().empty()) return S_OK;
  if (HRESULT hr = log_->Sync(); FAILED(hr)) return hr;
  if (!folder_synced_) {
    if (HRESULT hr = SyncFolder(); FAILED(hr)) return hr;
  }
  std::vector<std::pair<uint32_t, uint64_t>> sectors(log_->sectors().begin(), log_->sectors().end());
  std::sort(sectors.begin(), sectors.end());
  std::vector<uint8_t> run;
  for (size_t i = 0; i < sectors.size();) {
    size_t j = i;
    run.clear();
    while (j < sectors.size() && sectors[j].first == sectors[i].first + (j - i) && j - i < wal::kMaxFrameSectors) {
      run.resize(run.size() + kSectorSize);
      if (HRESULT hr = log_->ReadAt(sectors[j].second, run.data() + run.size() - kSectorSize, kSectorSize);
          FAILED(hr))
        return hr;
      ++j;
    }
    if (HRESULT hr = WriteFile(uint64_t{sectors[i].first} * kSectorSize, run.data(), run.size()); FAILED(hr))
      return hr;
    i = j;
  }
  if (HRESULT hr = SyncFile(); FAILED(hr)) return hr;
  return next_round ? log_->Reset() : S_OK;
}

HRESULT SectorFile::MoveTo(const std::string& path) {
  if (HRESULT hr = Checkpoint(false); FAILED(hr)) return hr;
  if (log_) {
    log_->Remove();
    log_.reset();
  }
  if (std::rename(path_.c_str(), path.c_str()) != 0) return ErrnoToResult(errno);
  write_log::Renamed(file_number_, path);
  path_ = RealPath(path);
  return SyncFolder();
}

}  // namespace vantrel::storage
