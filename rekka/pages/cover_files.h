// Cover pictures handed to the page view as files: each is written to a new
// file that only this user can read (mode 0600, a name nobody can guess or
// take first), in the user's runtime folder ($XDG_RUNTIME_DIR) or else the
// temporary folder, and deleted when the library unloads (DeleteAll).
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rekka::pages {

class CoverFiles {
 public:
  // Writes `bytes` to a new file "rkcXXXXXX.jpg"; *file_name receives its
  // full name. False when no file could be made or written (nothing left).
  bool Write(std::string_view bytes, std::string* file_name);
  // Removes every file written so far.
  void DeleteAll();
  size_t count() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> files_;
};

// The folder for such files: $XDG_RUNTIME_DIR when it is a folder owned by
// this user and closed to others, else $TMPDIR, else /tmp. Ends without a
// separator.
std::string CoverFolder();

}  // namespace rekka::pages
