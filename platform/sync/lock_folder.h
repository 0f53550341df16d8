// Where the lock files of named mutexes live, and how a name becomes a file
// name there.
#pragma once

#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace vantrel::sync::detail {

// The user's private folder for lock files, created if absent:
// $XDG_RUNTIME_DIR/vantrel when that variable holds an absolute path, else
// /tmp/vantrel-<uid>. The folder must be a real directory (not a symlink)
// owned by the user and writable by no one else; E_ACCESSDENIED otherwise.
HRESULT PrivateLockFolder(std::string* folder);

// The lock file name of mutex `name`: letters, digits, '-' and '_' stay,
// every other byte becomes %XX, so the mapping is one to one and no name
// reaches outside the folder. E_INVALIDARG for an empty or overlong name.
HRESULT LockFileName(std::string_view name, std::string* file);

}  // namespace vantrel::sync::detail
