/*
 * Looks up, adds and removes keys and values in a hive's tree. Paths are split into components and
 * each is folded to find its map entry, so every access must go through Fold for differently cased
 * names to meet.
 */
#include "platform/registry/hive_tree.h"

namespace vantrel::registry::internal {

std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact whatever
    // the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    // The parts point into path and are valid only as long as its text. "\\a\\\\b" gives "a" and
    // "b".
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

const KeyNode* FindKey(const KeyNode& root, std::string_view path) {
  const KeyNode* key = &root;
  for (std::string_view part : SplitPath(path)) {
    auto found = key->subkeys.find(Fold(part));
    if (found == key->subkeys.end()) return nullptr;
    key = found->second.get();
  }
  return key;
}

KeyNode* FindKey(KeyNode& root, std::string_view path) {
  // Casting const away is valid because root came in as non-const.
  return const_cast<KeyNode*>(FindKey(static_cast<const KeyNode&>(root), path));
}

KeyNode* CreateKeyPath(KeyNode& root, std::string_view path, bool* created) {
  *created = false;
  KeyNode* key = &root;
  for (std::string_view part : SplitPath(path)) {
    // operator[] adds a null entry for a new name; it is filled at once, since other code follows
    // these pointers unchecked.
    std::unique_ptr<KeyNode>& slot = key->subkeys[Fold(part)];
    if (!slot) {
      slot = std::make_unique<KeyNode>();
      slot->name = std::string(part);
      *created = true;
    }
    key = slot.get();
  }
  return key;
}

bool RemoveKeyPath(KeyNode& root, std::string_view path) {
  std::vector<std::string_view> parts = SplitPath(path);
  if (parts.empty()) return false;
  KeyNode* parent = &root;
  // Stops before the last part, leaving parent at the key whose map holds the one to erase.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    auto found = parent->subkeys.find(Fold(parts[i]));
    if (found == parent->subkeys.end()) return false;
    parent = found->second.get();
  }
  return parent->subkeys.erase(Fold(parts.back())) > 0;
}

const Value* FindValue(const KeyNode& key, std::string_view name) {
  auto found = key.values.find(Fold(name));
  return found == key.values.end() ? nullptr : &found->second;
}

void PutValue(KeyNode& key, Value value) {
  auto [slot, inserted] = key.values.try_emplace(Fold(value.name));
  if (!inserted) value.name = slot->second.name;  // keeps the first spelling
  slot->second = std::move(value);
}

bool RemoveValue(KeyNode& key, std::string_view name) {
  return key.values.erase(Fold(name)) > 0;
}

}  // namespace vantrel::registry::internal
