// The file behind one hive: cached reads and locked, atomic writes.
#pragma once

#include <functional>
#include <memory>

#include "platform/com/hresult.h"
#include "platform/registry/hive_tree.h"
#include "platform/registry/registry.h"

namespace vantrel::registry::internal {

// The current contents of the hive (an empty tree when the file is missing;
// what still parses when it is damaged, which is reported on standard error
// and in the debug output). The tree is shared and must not be changed.
HRESULT ReadHive(Hive hive, std::shared_ptr<const KeyNode>* tree);

// A change to a hive: edits *root and sets *modified when anything changed.
// A failing change leaves the file untouched.
using HiveChange = std::function<HRESULT(KeyNode* root, bool* modified)>;

// S_OK when the hive's file is whole or missing, S_FALSE when it is damaged
// (*damage names the malformed lines, or says it is cut short); reports
// nothing.
HRESULT CheckHive(Hive hive, std::string* damage);

// Under the hive's lock file: re-reads the hive (moving a damaged file
// aside and keeping what still parses), applies the change and, when
// something changed, replaces the file (temporary file of mode 0600 whatever
// the umask, fsync, rename, fsync of the folder).
HRESULT WriteHive(Hive hive, const HiveChange& change);

}  // namespace vantrel::registry::internal
