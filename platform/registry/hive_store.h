// The file behind one hive: cached reads and locked, atomic writes.
#pragma once

#include <functional>
#include <memory>

#include "platform/com/hresult.h"
#include "platform/registry/hive_tree.h"
#include "platform/registry/registry.h"

namespace vantrel::registry::internal {

// The current contents of the hive (an empty tree when the file is missing
// or damaged). The tree is shared and must not be changed.
HRESULT ReadHive(Hive hive, std::shared_ptr<const KeyNode>* tree);

// A change to a hive: edits *root and sets *modified when anything changed.
// A failing change leaves the file untouched.
using HiveChange = std::function<HRESULT(KeyNode* root, bool* modified)>;

// Under the hive's lock file: re-reads the hive (moving a damaged file
// aside), applies the change and, when something changed, replaces the
// file (temporary file, fsync, rename, fsync of the folder).
HRESULT WriteHive(Hive hive, const HiveChange& change);

}  // namespace vantrel::registry::internal
