// Text form of a hive file (see hive_format.md).
#pragma once

#include <string>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/registry/hive_tree.h"

namespace vantrel::registry::internal {

// The file text for the tree.
std::string EncodeHive(const KeyNode& root);

// Parses a hive file into *root (which must be empty). On a malformed file
// returns STG_E_DOCFILECORRUPT and, when error is given, a message naming the
// line; *root is then unspecified. An empty text is an empty hive.
HRESULT DecodeHive(std::string_view text, KeyNode* root, std::string* error = nullptr);

}  // namespace vantrel::registry::internal
