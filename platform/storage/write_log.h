// The power-cut seam: with VANTREL_STORAGE_WRITE_LOG=PATH set, every change
// the storage makes to the disc (writes, fsyncs, truncations, and the names
// it creates, renames and removes) is appended to PATH, so that a test can
// rebuild the disc as any power cut would leave it. Nothing is logged
// without the variable. Internal to platform_storage.
//
// A record: one byte kind, u32 file number, u64 value, u32 length, bytes
// (little-endian):
//   'O' file opened   value: inode, bytes: path      (number given here)
//   'N' file created  value: inode, bytes: path      (a name made)
//   'W' write         value: offset, bytes: what was written
//   'S' fsync of the file
//   'T' truncation    value: the new size
//   'R' rename        bytes: the new path            (a name moved)
//   'U' unlink        bytes: the path                (a name removed)
//   'F' fsync of a folder, bytes: its path
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel::storage::write_log {

// The number that names a newly opened or created file in later records;
// 0 when nothing is logged.
uint32_t Opened(const std::string& path, uint64_t inode, bool created);
void Wrote(uint32_t file, uint64_t offset, const void* data, size_t n);
void Synced(uint32_t file);
void Truncated(uint32_t file, uint64_t size);
void Renamed(uint32_t file, const std::string& to);
void Unlinked(const std::string& path);
void FolderSynced(const std::string& folder);

}  // namespace vantrel::storage::write_log
