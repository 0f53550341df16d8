// A file an export writes: the bytes go to a new file of a name no one else
// holds ("<path>.<random>.part", made with O_EXCL and O_NOFOLLOW, so that a
// link planted in the folder is never written through) and the file takes
// its name by a rename only when it is complete, so a full disc or a write
// error never leaves a cut-off file under the real name; a link at the real
// name is replaced, not followed. The temporary goes on every failure. A
// failure is kept with the system's reason.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace tuneport {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // an uncommitted file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Each returns the state so far: S_OK, or the first failure.
  HRESULT Open();
  HRESULT Write(std::string_view bytes);
  // Gives the file its name; with sync, after its bytes reached the disc
  // (an export of many files syncs once at the end instead, SyncFolder).
  HRESULT Commit(bool sync = true);

  const std::string& path() const { return path_; }
  // The system's reason for the first failure ("No space left on device").
  const std::string& reason() const { return reason_; }

 private:
  HRESULT Fail(int error);

  std::string path_;
  std::string part_path_;  // set by Open
  std::FILE* file_ = nullptr;
  HRESULT state_ = S_OK;
  std::string reason_;
  bool made_ = false;  // the .part file exists
  bool committed_ = false;
};

// The result code for an errno value of a file operation.
HRESULT ResultFromErrno(int error);

// Brings everything written on the folder's file system to the disc.
HRESULT SyncFolder(const std::string& path, std::string* reason);

// Makes a folder and its parents; S_OK when it exists already.
HRESULT MakeFolder(const std::string& path, std::string* reason);

}  // namespace tuneport
