// Text form of a hive file (see hive_format.md).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/registry/hive_tree.h"

namespace vantrel::registry::internal {

// The file text for the tree.
std::string EncodeHive(const KeyNode& root);

// Parses a hive file into *root (which must be empty). Damage does not stop
// it: a malformed line is skipped (after a malformed key line, also the
// values up to the next good key line, whose key is unknown), and *root
// keeps every key and value that still parses. An empty text, and a file of
// the current version without its end line, were cut short: damaged too.
// A damaged file returns STG_E_DOCFILECORRUPT and, when error is given, a
// message naming the malformed lines or the cut.
HRESULT DecodeHive(std::string_view text, KeyNode* root, std::string* error = nullptr);

}  // namespace vantrel::registry::internal
