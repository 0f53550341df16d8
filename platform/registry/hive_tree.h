// In-memory form of one hive: a tree of keys, each with named values.
// Children and values are kept under their ASCII-lower-cased names, which
// gives case-insensitive lookup and the enumeration order; each keeps the
// name it was created with.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace vantrel::registry::internal {

struct Value {
  std::string name;
  ValueType type = ValueType::String;
  std::string text;    // ValueType::String
  uint32_t dword = 0;  // ValueType::Dword
};

struct KeyNode {
  std::string name;
  std::map<std::string, std::unique_ptr<KeyNode>> subkeys;  // by folded name
  std::map<std::string, Value> values;                      // by folded name
};

std::string Fold(std::string_view name);

// Path components, empty ones dropped.
std::vector<std::string_view> SplitPath(std::string_view path);

const KeyNode* FindKey(const KeyNode& root, std::string_view path);
KeyNode* FindKey(KeyNode& root, std::string_view path);
// Finds or creates the key and its parents; *created tells whether any key
// was added. Never fails.
KeyNode* CreateKeyPath(KeyNode& root, std::string_view path, bool* created);
// Removes the key at path with everything below it. False when missing (or
// when path is the root).
bool RemoveKeyPath(KeyNode& root, std::string_view path);

const Value* FindValue(const KeyNode& key, std::string_view name);
void PutValue(KeyNode& key, Value value);
bool RemoveValue(KeyNode& key, std::string_view name);

}  // namespace vantrel::registry::internal
