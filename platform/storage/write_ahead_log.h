// The write-ahead log of an open compound file: `FILE-wal` beside it, where
// every write goes before the file itself is touched, so that a power cut,
// which may leave any of the pages written since the last fsync on the disc
// and others not, never leaves the file half changed. See FORMAT.md, "Write-
// ahead log". Internal to platform_storage; SectorFile is its only user.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/com/hresult.h"

namespace vantrel::storage {

// Which file a log belongs to: a log found beside a file that has since
// been replaced (a compacted copy renamed over it) is not applied to it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

namespace wal {

constexpr uint32_t kHeaderMagic = 0x4C574643;  // "CFWL"
constexpr uint32_t kFrameMagic = 0x464C4157;   // "WALF"
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 36;
constexpr size_t kFrameHeaderSize = 20;
constexpr uint32_t kMaxFrameSectors = 8192;

std::string EncodeHeader(uint32_t salt, const FileIdentity& file);
// False when `bytes` (kHeaderSize of them) are no log header.
bool DecodeHeader(const uint8_t* bytes, uint32_t* salt, FileIdentity* file);
// The checksum a frame carries: of the previous frame's (for the first
// frame, of the salt), continued over the frame's first 16 bytes and data.
uint32_t FrameChecksum(uint32_t previous, const uint8_t* head16, const uint8_t* data, size_t n);
uint32_t FirstSeed(uint32_t salt);

}  // namespace wal

class WriteAheadLog {
 public:
  // The frames of a log, in order: the whole sectors starting at `sector`
  // (512-byte sectors of the file, the header being sector 0).
  using FrameSink = std::function<HRESULT(uint32_t sector, const uint8_t* data, uint32_t count)>;

  // Reads the log at `path` for the file `owner`/`file` and hands every
  // frame up to the first that is not whole to `sink`. S_FALSE when there
  // is no log or it belongs to another file (it is then removed);
  // STG_E_ACCESSDENIED when it is not a regular file of `owner`.
  static HRESULT Recover(const std::string& path, const FileIdentity& file, uid_t owner,
                         const FrameSink& sink);
  // Creates the log for `file`, readable like it (`mode`), replacing one
  // left by a file that has since been replaced.
  static HRESULT Create(const std::string& path, const FileIdentity& file, mode_t mode,
                        std::unique_ptr<WriteAheadLog>* out);
  ~WriteAheadLog();
  WriteAheadLog(const WriteAheadLog&) = delete;
  WriteAheadLog& operator=(const WriteAheadLog&) = delete;

  // Appends `count` whole sectors from `sector` on; only the first
  // `allowed_bytes` of the frame reach the log (the fault seams cut it).
  HRESULT Append(uint32_t sector, const uint8_t* data, uint32_t count, size_t allowed_bytes);
  // Where the newest copy of `sector` lies in the log, if it has one.
  bool Find(uint32_t sector, uint64_t* offset) const;
  HRESULT ReadAt(uint64_t offset, uint8_t* out, size_t n) const;
  const std::unordered_map<uint32_t, uint64_t>& sectors() const { return newest_; }
  uint64_t size() const { return end_; }
  bool synced() const { return synced_; }

  HRESULT Sync();
  // Empties the log (durably) once its frames are in the file.
  HRESULT Reset();
  // Removes the log's name, unless another log has taken it meanwhile.
  void Remove();

 private:
  WriteAheadLog(int fd, uint32_t log_number, std::string path, FileIdentity file);
  HRESULT Start();

  int fd_;
  uint32_t log_number_;  // in the power-cut seam's records
  std::string path_;
  FileIdentity file_;
  uint32_t salt_ = 0;
  uint32_t checksum_ = 0;
  uint64_t end_ = 0;
  bool synced_ = true;
  std::unordered_map<uint32_t, uint64_t> newest_;
};

}  // namespace vantrel::storage
