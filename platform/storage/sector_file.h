// The open file under a compound file: exclusive lock, reads and writes by
// byte range through its write-ahead log, and the fault-injection seams that
// count sector writes.
//
// A file being created is written directly until its first Sync (nothing
// relies on it before). After that, and for every file opened, a write goes
// to the log beside the file, never into the file: reads see the file as the
// writes left it. The log's frames are applied to the file (a checkpoint)
// only once they are durable, at close and when the log grows large; a log
// left by a crash or power cut is applied when the file is next opened. So
// the file on the disc always holds what some prefix of the writes made of
// it, whichever of its pages a power cut kept.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/com/hresult.h"
#include "platform/storage/write_ahead_log.h"

namespace vantrel::storage {

class SectorFile {
 public:
  // Creates `path` (failing with STG_E_FILEALREADYEXISTS when it exists) or
  // opens it read-write, and takes an exclusive lock on the new open file
  // description (STG_E_SHAREVIOLATION when another description holds one).
  // Opening applies a log left beside the file.
  // `drop_writes_after`: when set, sector writes after that many fail with
  // STG_E_WRITEFAULT and do not reach the disc.
  static HRESULT Create(const std::string& path, std::optional<uint64_t> drop_writes_after,
                        std::unique_ptr<SectorFile>* out);
  static HRESULT Open(const std::string& path, std::optional<uint64_t> drop_writes_after,
                      std::unique_ptr<SectorFile>* out);
  // Applies the log and removes it (when nothing failed).
  ~SectorFile();
  SectorFile(const SectorFile&) = delete;
  SectorFile& operator=(const SectorFile&) = delete;

  uint64_t size() const { return size_; }
  // Sectors after the header, a partial last one counted.
  uint32_t sector_count() const;

  // Reads `n` bytes at `offset`; bytes past the end of the file read as zero.
  HRESULT Read(uint64_t offset, void* buffer, size_t n);
  // Writes `n` bytes at `offset`. Each 512-byte sector the range touches
  // counts as one sector write for the seams.
  HRESULT Write(uint64_t offset, const void* data, size_t n);
  // Makes every write so far durable.
  HRESULT Sync();
  // Gives the file another name in its folder (rename, then the folder
  // synced). Only for a file that has nothing in its log.
  HRESULT MoveTo(const std::string& path);
  // Number of Write calls so far (whether or not they reached the disc).
  uint64_t write_calls() const { return write_calls_; }

 private:
  SectorFile(int fd, std::string path, std::optional<uint64_t> drop_after);
  static HRESULT Lock(int fd);
  HRESULT Identify();
  HRESULT ApplyLeftLog();
  HRESULT StartLog();
  HRESULT Checkpoint(bool next_round);
  // How many of `wanted` sector writes the seams allow; false: none more.
  uint64_t Allowance(uint64_t wanted, bool* dropped, bool* crash);
  HRESULT WriteFile(uint64_t offset, const uint8_t* data, size_t n);
  HRESULT WriteToLog(uint64_t offset, const uint8_t* data, size_t n);
  HRESULT ReadSectorOfLastFrame(uint64_t sector, uint8_t* out);
  HRESULT ReadFile(uint64_t offset, uint8_t* out, size_t n);
  HRESULT SyncFile();
  HRESULT SyncFolder();
  std::string LogPath() const { return path_ + "-wal"; }

  int fd_;
  std::string path_;  // the file's real path, links followed
  uint32_t file_number_ = 0;  // in the power-cut seam's records
  FileIdentity identity_;
  uid_t owner_ = 0;
  mode_t mode_ = 0600;
  uint64_t size_ = 0;  // as the writes left it
  bool logged_ = true;      // false while a new file is written directly
  bool folder_synced_ = false;
  bool failed_ = false;     // a write failed: the log stays for the next open
  std::unique_ptr<WriteAheadLog> log_;
  std::optional<uint64_t> last_sector_;  // the last sector of the last frame
  std::array<uint8_t, 512> last_sector_bytes_{};
  std::optional<uint64_t> drop_after_;
  uint64_t writes_ = 0;
  uint64_t write_calls_ = 0;
};

}  // namespace vantrel::storage
