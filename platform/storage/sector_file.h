// The open file under a compound file: exclusive lock, reads and writes by
// byte range, and the two fault-injection seams that count sector writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/com/hresult.h"

namespace vantrel::storage {

class SectorFile {
 public:
  // Creates `path` (failing with STG_E_FILEALREADYEXISTS when it exists) or
  // opens it read-write, and takes an exclusive lock on the new open file
  // description (STG_E_SHAREVIOLATION when another description holds one).
  // `drop_writes_after`: when set, sector writes after that many fail with
  // STG_E_WRITEFAULT and do not reach the file.
  static HRESULT Create(const std::string& path, std::optional<uint64_t> drop_writes_after,
                        std::unique_ptr<SectorFile>* out);
  static HRESULT Open(const std::string& path, std::optional<uint64_t> drop_writes_after,
                      std::unique_ptr<SectorFile>* out);
  ~SectorFile();
  SectorFile(const SectorFile&) = delete;
  SectorFile& operator=(const SectorFile&) = delete;

  uint64_t size() const { return size_; }
  // Sectors after the header, a partial last one counted.
  uint32_t sector_count() const;

  // Reads `n` bytes at `offset`; bytes past the end of the file read as zero.
  HRESULT Read(uint64_t offset, void* buffer, size_t n);
  // Writes `n` bytes at `offset`. Each 512-byte sector the range touches
  // counts as one sector write for the seams. `stream_bytes` tells the
  // power-cut seam that the bytes are a stream's, not the file's tables.
  HRESULT Write(uint64_t offset, const void* data, size_t n, bool stream_bytes = false);
  HRESULT Sync();
  // Number of Write calls so far (whether or not they reached the file).
  uint64_t write_calls() const { return write_calls_; }

 private:
  SectorFile(int fd, uint64_t size, std::optional<uint64_t> drop_after);
  static HRESULT Lock(int fd);

  int fd_;
  uint64_t size_;
  std::optional<uint64_t> drop_after_;
  uint64_t writes_ = 0;
  uint64_t write_calls_ = 0;
};

}  // namespace vantrel::storage
