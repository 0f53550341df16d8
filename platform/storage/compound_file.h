// Structured storage: our reader and writer of compound files (the published
// format, version 3, 512-byte sectors). A compound file is a small file
// system inside one file: storages (folders) holding streams (byte arrays)
// and further storages, under one root storage.
//
// Direct mode: every call that changes the file has made its change when it
// returns (later reads see it, and a process killed after it keeps it);
// Commit() makes every change so far durable. Changes reach the disc
// through a write-ahead log beside the file, `FILE-wal`, so that a power
// cut keeps a prefix of them: whichever pages of the disc a power cut keeps
// or loses, the file is one that the process could have left by dying at
// some write (see FORMAT.md, "Write-ahead log"). The log exists only while
// the file is open or after a crash; opening applies what it holds.
// The file is opened read-write and exclusively (an advisory lock on its own
// open file description), so a second opener in this or any other process
// gets STG_E_SHAREVIOLATION.
//
// Crash safety: writes are ordered so that a process killed at any point
// (and so, through the log, a power cut) leaves every other element of the
// file readable and the element tree valid; the element being changed has either its old or its new size and
// placement (its bytes may be partly new when it was overwritten in place).
// See FORMAT.md for the order.
//
// Handles share ownership: any Storage or Stream handle keeps the file open;
// the file is closed when the last handle goes. A handle of an element that
// was removed (or replaced by CreateStream/CreateStorage) returns
// STG_E_REVERTED. After a failed write the file refuses further calls with
// that error; close it and open it again.
//
// Threads: the handles of one file are for one thread at a time; different
// files may be used from different threads.
//
// Fault injection, for tests:
//  (a) OpenOptions::fail_after_sector_writes = N: the first N sector writes
//      of this open file reach it; every later one is dropped and its call
//      fails with STG_E_WRITEFAULT (a partly allowed multi-sector write keeps
//      its first sectors).
//  (b) The environment variable VANTREL_STORAGE_CRASH_AFTER_WRITES=N: the
//      process ends itself with _exit(86) immediately before its (N+1)-th
//      sector write to any compound file. Counting starts at the first
//      CreateCompoundFile/OpenCompoundFile of the process that sees the
//      variable set; N = 0 ends it before the first write.
//  (c) The environment variable VANTREL_STORAGE_WRITE_LOG=PATH: every write,
//      fsync, truncation and change of a name the storage makes is appended
//      to PATH (see write_log.h), so that a test can rebuild the disc as a
//      power cut would leave it.
//  One sector write is a write touching one 512-byte sector of the file (the
//  header counts as a sector), or one sector's frame in its log.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/hresult.h"

namespace vantrel::storage {

struct ElementInfo {
  std::u16string name;
  enum class Type { Storage, Stream } type;
  uint64_t size;  // 0 for storages
};

enum class SeekOrigin { Set, Current, End };

// How much of the file is in use: its size, and the bytes of free sectors
// and free mini sectors inside it (space a rewrite of the file would drop).
struct SpaceUsage {
  uint64_t file_bytes = 0;
  uint64_t free_bytes = 0;
};

struct OpenOptions {
  std::optional<uint64_t> fail_after_sector_writes;  // see (a) above
};

// A stream: a byte array with its own seek position per handle.
class Stream {
 public:
  virtual ~Stream() = default;
  // Reads up to `count` bytes at the position; *read (may be null) gets the
  // number read, fewer than `count` only at the end of the stream.
  virtual HRESULT Read(void* buffer, uint32_t count, uint32_t* read) = 0;
  // Writes `count` bytes at the position, growing the stream when needed (a
  // gap after the old end reads as zeros). *written may be null.
  virtual HRESULT Write(const void* data, uint32_t count, uint32_t* written) = 0;
  // Moves the position; a position before 0 is STG_E_INVALIDFUNCTION, past
  // the end is allowed. *new_position may be null.
  virtual HRESULT Seek(int64_t offset, SeekOrigin origin, uint64_t* new_position) = 0;
  virtual HRESULT Stat(uint64_t* size) = 0;
  HRESULT Size(uint64_t* size) { return Stat(size); }
  // Cuts or grows the stream (new bytes are zero). The position is kept.
  virtual HRESULT SetSize(uint64_t size) = 0;
  // Makes every write so far durable (fsync of the file).
  virtual HRESULT Commit() = 0;
};

using StreamPtr = std::shared_ptr<Stream>;

class Storage;
using StoragePtr = std::shared_ptr<Storage>;

// A storage: named streams and storages. Names are 1 to 31 UTF-16 code units
// without '/', '\\', ':' or '!' (else STG_E_INVALIDNAME) and compare without
// regard to case.
class Storage {
 public:
  virtual ~Storage() = default;
  // Creates an empty stream; an element of that name is replaced.
  virtual HRESULT CreateStream(const std::u16string& name, StreamPtr* out) = 0;
  // STG_E_FILENOTFOUND when there is no stream of that name.
  virtual HRESULT OpenStream(const std::u16string& name, StreamPtr* out) = 0;
  // Creates an empty storage; an element of that name is replaced.
  virtual HRESULT CreateStorage(const std::u16string& name, StoragePtr* out) = 0;
  virtual HRESULT OpenStorage(const std::u16string& name, StoragePtr* out) = 0;
  // Removes a stream, or a storage with everything in it.
  virtual HRESULT DestroyElement(const std::u16string& name) = 0;
  // The elements in name order.
  virtual HRESULT Enumerate(std::vector<ElementInfo>* out) = 0;
  // The elements that can be reached, for reading what is left of a damaged
  // file: where Enumerate fails on a damaged directory entry, this leaves
  // out that entry and the ones below it in the sibling tree and returns
  // S_FALSE. The elements listed can be opened as usual.
  virtual HRESULT EnumerateReadable(std::vector<ElementInfo>* out) = 0;
  virtual HRESULT Commit() = 0;
  // Of the whole file this storage lives in (reads its tables once).
  virtual HRESULT Space(SpaceUsage* out) = 0;
};

// Creates a new compound file; STG_E_FILEALREADYEXISTS when `path` exists.
HRESULT CreateCompoundFile(const std::string& path, StoragePtr* root, const OpenOptions& options = {});

// Opens an existing compound file read-write and exclusively. A file renamed
// over `path` while this call waited for the lock of the one it replaced is
// opened instead.
// STG_E_FILENOTFOUND when it does not exist; STG_E_SHAREVIOLATION when it is
// open elsewhere; STG_E_INVALIDHEADER when it is not a version 3 compound
// file; STG_E_DOCFILECORRUPT when its header counts or root entry are
// damaged. Damage elsewhere in the directory is reported by the lookup or
// enumeration that meets it, and damage inside one stream when that stream
// is opened; the elements it does not touch stay usable.
HRESULT OpenCompoundFile(const std::string& path, StoragePtr* root, const OpenOptions& options = {});

// Gives the open file of `root` (a root storage from the calls above) the
// name `path` in its folder, replacing what has that name, and syncs the
// folder. Used to put a copy written whole in place of the file it
// replaces; whatever was written through `root` is made durable first.
HRESULT RenameCompoundFile(const StoragePtr& root, const std::string& path);

}  // namespace vantrel::storage
