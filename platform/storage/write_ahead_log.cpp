#include "platform/storage/write_ahead_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <random>
#include <vector>

#include "platform/storage/cfb_format.h"
#include "platform/storage/write_log.h"

namespace vantrel::storage {
namespace wal {
namespace {

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}
void PutU64(std::string* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t GetU64(const uint8_t* p) { return GetU32(p) | uint64_t{GetU32(p + 4)} << 32; }

uint32_t Crc(uint32_t seed, const void* data, size_t n) {
  uLong c = seed;
  const auto* p = static_cast<const Bytef*>(data);
  while (n > 0) {
    const uInt chunk = n > (1u << 30) ? (1u << 30) : static_cast<uInt>(n);
    c = crc32(c, p, chunk);
    p += chunk;
    n -= chunk;
  }
  return static_cast<uint32_t>(c);
}

}  // namespace

std::string EncodeHeader(uint32_t salt, const FileIdentity& file) {
  std::string out;
  PutU32(&out, kHeaderMagic);
  PutU32(&out, kVersion);
  PutU32(&out, salt);
  PutU32(&out, 0);
  PutU64(&out, file.device);
  PutU64(&out, file.inode);
  PutU32(&out, Crc(0, out.data(), out.size()));
  return out;
}

bool DecodeHeader(const uint8_t* bytes, uint32_t* salt, FileIdentity* file) {
  if (GetU32(bytes) != kHeaderMagic || GetU32(bytes + 4) != kVersion) return false;
  if (GetU32(bytes + 32) != Crc(0, bytes, 32)) return false;
  *salt = GetU32(bytes + 8);
  file->device = GetU64(bytes + 16);
  file->inode = GetU64(bytes + 24);
  return true;
}

uint32_t FirstSeed(uint32_t salt) {
  uint8_t raw[4] = {static_cast<uint8_t>(salt), static_cast<uint8_t>(salt >> 8), static_cast<uint8_t>(salt >> 16),
                    static_cast<uint8_t>(salt >> 24)};
  return Crc(0, raw, sizeof raw);
}

uint32_t FrameChecksum(uint32_t previous, const uint8_t* head16, const uint8_t* data, size_t n) {
  return Crc(Crc(previous, head16, 16), data, n);
}

}  // namespace wal

namespace {

HRESULT ReadExactly(int fd, uint64_t offset, uint8_t* out, size_t n, bool* whole) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return STG_E_READFAULT;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  *whole = done == n;
  return S_OK;
}

HRESULT WriteExactly(int fd, uint64_t offset, const uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(fd, data + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno == ENOSPC || errno == EDQUOT ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
    done += static_cast<size_t>(put);
  }
  return S_OK;
}

void RemoveName(const std::string& path) {
  if (::unlink(path.c_str()) == 0) write_log::Unlinked(path);
}

}  // namespace

HRESULT WriteAheadLog::Recover(const std::string& path, const FileIdentity& file, uid_t owner,
                               const FrameSink& sink) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? S_FALSE : STG_E_ACCESSDENIED;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != owner) {
    ::close(fd);
    return STG_E_ACCESSDENIED;
  }
  uint8_t head[wal::kHeaderSize];
  bool whole = false;
  uint32_t salt = 0;
  FileIdentity of;
  HRESULT hr = ReadExactly(fd, 0, head, sizeof head, &whole);
  if (SUCCEEDED(hr) && (!whole || !wal::DecodeHeader(head, &salt, &of) || !(of == file))) {
    // Empty, cut before its header was whole, or left by a replaced file.
    ::close(fd);
    RemoveName(path);
    return S_FALSE;
  }
  uint64_t at = wal::kHeaderSize;
  uint32_t checksum = wal::FirstSeed(salt);
  std::vector<uint8_t> data;
  while (SUCCEEDED(hr)) {
    uint8_t frame[wal::kFrameHeaderSize];
    hr = ReadExactly(fd, at, frame, sizeof frame, &whole);
    if (FAILED(hr) || !whole) break;
    const uint32_t sector = wal::GetU32(frame + 8);
    const uint32_t count = wal::GetU32(frame + 12);
    if (wal::GetU32(frame) != wal::kFrameMagic || wal::GetU32(frame + 4) != salt || count == 0 ||
        count > wal::kMaxFrameSectors || sector > cfb::kMaxRegularSector ||
        at + sizeof frame + uint64_t{count} * cfb::kSectorSize > static_cast<uint64_t>(st.st_size)) {
      break;
    }
    data.resize(size_t{count} * cfb::kSectorSize);
    hr = ReadExactly(fd, at + sizeof frame, data.data(), data.size(), &whole);
    if (FAILED(hr) || !whole) break;
    const uint32_t expected = wal::FrameChecksum(checksum, frame, data.data(), data.size());
    if (expected != wal::GetU32(frame + 16)) break;
    hr = sink(sector, data.data(), count);
    checksum = expected;
    at += sizeof frame + data.size();
  }
  ::close(fd);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT WriteAheadLog::Create(const std::string& path, const FileIdentity& file, mode_t mode,
                              std::unique_ptr<WriteAheadLog>* out) {
  int fd = -1;
  for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST || attempt > 0) break;
    // A log under this name whose file was replaced while it was open: the
    // replaced file's holder never applies it here.
    uint8_t head[wal::kHeaderSize];
    bool whole = false;
    uint32_t salt = 0;
    FileIdentity of;
    const int old = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool stale = old >= 0 && SUCCEEDED(ReadExactly(old, 0, head, sizeof head, &whole)) &&
                       (!whole || !wal::DecodeHeader(head, &salt, &of) || !(of == file));
    if (old >= 0) ::close(old);
    if (!stale) return STG_E_ACCESSDENIED;
    RemoveName(path);
  }
  if (fd < 0) return errno == ENOSPC || errno == EDQUOT ? STG_E_MEDIUMFULL : STG_E_ACCESSDENIED;
  (void)::fchmod(fd, mode & 0666);
  struct stat st {};
  (void)::fstat(fd, &st);
  out->reset(new WriteAheadLog(fd, write_log::Opened(path, st.st_ino, true), path, file));
  return (*out)->Start();
}

WriteAheadLog::WriteAheadLog(int fd, uint32_t log_number, std::string path, FileIdentity file)
    : fd_(fd), log_number_(log_number), path_(std::move(path)), file_(file) {}

WriteAheadLog::~WriteAheadLog() { ::close(fd_); }

HRESULT WriteAheadLog::Start() {
  salt_ = static_cast<uint32_t>(std::random_device{}());
  checksum_ = wal::FirstSeed(salt_);
  newest_.clear();
  const std::string head = wal::EncodeHeader(salt_, file_);
  HRESULT hr = WriteExactly(fd_, 0, reinterpret_cast<const uint8_t*>(head.data()), head.size());
  if (FAILED(hr)) return hr;
  write_log::Wrote(log_number_, 0, head.data(), head.size());
  end_ = head.size();
  synced_ = false;
  return S_OK;
}

HRESULT WriteAheadLog::Append(uint32_t sector, const uint8_t* data, uint32_t count, size_t allowed_bytes) {
  std::vector<uint8_t> frame(wal::kFrameHeaderSize + size_t{count} * cfb::kSectorSize);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) frame[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, wal::kFrameMagic);
  put(4, salt_);
  put(8, sector);
  put(12, count);
  const size_t n = size_t{count} * cfb::kSectorSize;
  std::copy(data, data + n, frame.begin() + wal::kFrameHeaderSize);
  const uint32_t checksum = wal::FrameChecksum(checksum_, frame.data(), data, n);
  put(16, checksum);
  const size_t bytes = allowed_bytes < frame.size() ? allowed_bytes : frame.size();
  synced_ = false;
  if (HRESULT hr = WriteExactly(fd_, end_, frame.data(), bytes); FAILED(hr)) return hr;
  write_log::Wrote(log_number_, end_, frame.data(), bytes);
  if (bytes < frame.size()) return STG_E_WRITEFAULT;
  for (uint32_t i = 0; i < count; ++i)
    newest_[sector + i] = end_ + wal::kFrameHeaderSize + uint64_t{i} * cfb::kSectorSize;
  checksum_ = checksum;
  end_ += frame.size();
  return S_OK;
}

bool WriteAheadLog::Find(uint32_t sector, uint64_t* offset) const {
  auto at = newest_.find(sector);
  if (at == newest_.end()) return false;
  *offset = at->second;
  return true;
}

HRESULT WriteAheadLog::ReadAt(uint64_t offset, uint8_t* out, size_t n) const {
  bool whole = false;
  HRESULT hr = ReadExactly(fd_, offset, out, n, &whole);
  return FAILED(hr) ? hr : whole ? S_OK : STG_E_READFAULT;
}

HRESULT WriteAheadLog::Sync() {
  if (synced_) return S_OK;
  if (::fsync(fd_) != 0) return STG_E_WRITEFAULT;
  write_log::Synced(log_number_);
  synced_ = true;
  return S_OK;
}

// Cut and synced before any frame of the next round is written: a log
// holding the head of an old round would otherwise bring back sectors the
// file has since changed again.
HRESULT WriteAheadLog::Reset() {
  if (::ftruncate(fd_, 0) != 0) return STG_E_WRITEFAULT;
  write_log::Truncated(log_number_, 0);
  synced_ = false;
  if (HRESULT hr = Sync(); FAILED(hr)) return hr;
  return Start();
}

void WriteAheadLog::Remove() {
  struct stat mine {}, named {};
  if (::fstat(fd_, &mine) != 0 || ::lstat(path_.c_str(), &named) != 0) return;
  if (mine.st_ino == named.st_ino && mine.st_dev == named.st_dev) RemoveName(path_);
}

}  // namespace vantrel::storage
