/*
 * Implements the public registry calls on top of the hive store. Queries go through WithKey, which
 * gets the shared tree from ReadHive, finds the key and hands it to a lambda. Changes are lambdas
 * passed to WriteHive, which runs them on a freshly loaded tree; the modified flag and result they
 * give back decide whether the file is replaced. A WriteBatch queues its steps in memory and runs
 * them all in one such lambda at Commit.
 */
#include "platform/registry/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/registry/hive_store.h"
#include "platform/registry/hive_tree.h"

namespace vantrel::registry {

using internal::KeyNode;
using internal::Value;

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return internal::Fold(a) == internal::Fold(b);
}

// Runs a read-only query on the hive's current tree.
template <class Query>
HRESULT WithKey(Hive hive, std::string_view path, Query query) {
  // Keeps the tree alive for the whole query, even if a write puts a new one in the cache
  // meanwhile. ReadHive has released the mutex by then.
  std::shared_ptr<const KeyNode> tree;
  HRESULT hr = internal::ReadHive(hive, &tree);
  if (FAILED(hr)) return hr;
  const KeyNode* key = internal::FindKey(*tree, path);
  if (!key) return E_NOTFOUND;
  return query(*key);
}

HRESULT SetValue(Hive hive, std::string_view path, Value value) {
  // Capturing by reference is fine, as WriteHive runs the lambda before it returns.
  return internal::WriteHive(hive, [&](KeyNode* root, bool* modified) {
    bool created = false;
    KeyNode* key = internal::CreateKeyPath(*root, path, &created);
    // old points into the tree, so the comparison has to come before PutValue overwrites it.
    // Setting a dword that is already 5 to 5 again leaves *modified false and the file alone; so
    // does a name that differs only in case.
    const Value* old = internal::FindValue(*key, value.name);
    *modified = created || !old || old->type != value.type || old->text != value.text ||
                old->dword != value.dword;
    internal::PutValue(*key, value);
    return S_OK;
  });
}

std::string HomeDir() {
  // An empty HOME counts as unset and falls through to the user database.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

}  // namespace

std::optional<Hive> HiveFromName(std::string_view name) {
  if (EqualsIgnoringCase(name, "HKEY_CLASSES_ROOT") || EqualsIgnoringCase(name, "HKCR")) {
    return Hive::ClassesRoot;
  }
  if (EqualsIgnoringCase(name, "HKEY_CURRENT_USER") || EqualsIgnoringCase(name, "HKCU")) {
    return Hive::CurrentUser;
  }
  if (EqualsIgnoringCase(name, "HKEY_LOCAL_MACHINE") || EqualsIgnoringCase(name, "HKLM")) {
    return Hive::LocalMachine;
  }
  return std::nullopt;
}

std::string_view HiveName(Hive hive) {
  switch (hive) {
    case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case Hive::CurrentUser: return "HKEY_CURRENT_USER";
    case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
  }
  return "";
}

bool SplitFullPath(std::string_view full, Hive* hive, std::string* path) {
  size_t slash = full.find('\\');
  // Without a backslash, slash is npos and the whole text is taken as the hive name.
  // "HKCU\\Software\\X" gives CurrentUser and "Software\\X"; "HKCU" alone gives the empty path,
  // the root key.
  std::optional<Hive> found = HiveFromName(full.substr(0, slash));
  // Checked before either output is written, so a false result leaves both unchanged.
  if (!found || !hive || !path) return false;
  *hive = *found;
  *path = slash == std::string_view::npos ? std::string() : std::string(full.substr(slash + 1));
  return true;
}

std::string ConfigDir() {
  if (const char* dir = std::getenv("VANTREL_CONFIG_DIR"); dir && *dir) return dir;
  // A relative XDG_CONFIG_HOME is ignored, as it would make the folder depend on the working
  // directory.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    return std::string(xdg) + "/vantrel";
  }
  return HomeDir() + "/.config/vantrel";
}

HRESULT CreateKey(Hive hive, std::string_view path) {
  return internal::WriteHive(hive, [&](KeyNode* root, bool* modified) {
    // The created flag serves directly as the modified flag, so creating an existing key does not
    // rewrite the file.
    internal::CreateKeyPath(*root, path, modified);
    return S_OK;
  });
}

HRESULT OpenKey(Hive hive, std::string_view path) {
  return WithKey(hive, path, [](const KeyNode&) { return S_OK; });
}

HRESULT DeleteKey(Hive hive, std::string_view path) {
  // Tested up front, so a root path, including one of backslashes only, fails before any folder or
  // lock file is made.
  if (internal::SplitPath(path).empty()) return E_INVALIDARG;
  return internal::WriteHive(hive, [&](KeyNode* root, bool* modified) {
    *modified = internal::RemoveKeyPath(*root, path);
    // The failure code makes WriteHive return before it replaces the file, and reaches the caller
    // as it is.
    return *modified ? S_OK : E_NOTFOUND;
  });
}

HRESULT EnumSubKey(Hive hive, std::string_view path, uint32_t index, std::string* name) {
  if (!name) return E_INVALIDARG;
  return WithKey(hive, path, [&](const KeyNode& key) {
    // Guards the std::next below, which must not step past the end. An index counts within the
    // tree of this call only: once the subkey at 0 is deleted, the former 1 answers to 0, so a
    // loop that deletes should keep asking for 0.
    if (index >= key.subkeys.size()) return E_NOMOREITEMS;
    *name = std::next(key.subkeys.begin(), index)->second->name;
    return S_OK;
  });
}

HRESULT EnumValue(Hive hive, std::string_view path, uint32_t index, std::string* name,
                  ValueType* type) {
  if (!name || !type) return E_INVALIDARG;
  return WithKey(hive, path, [&](const KeyNode& key) {
    if (index >= key.values.size()) return E_NOMOREITEMS;
    // Found by walking the map from its start, so the cost grows with the index.
    const Value& value = std::next(key.values.begin(), index)->second;
    *name = value.name;
    *type = value.type;
    return S_OK;
  });
}

HRESULT SetString(Hive hive, std::string_view path, std::string_view name,
                  std::string_view value) {
  Value v;
  v.name = std::string(name);
  // The dword stays 0 here, as the text stays empty in SetDword. SetValue compares both fields
  // whatever the type, so the unused one needs a fixed content.
  v.type = ValueType::String;
  v.text = std::string(value);
  return SetValue(hive, path, std::move(v));
}

HRESULT SetDword(Hive hive, std::string_view path, std::string_view name, uint32_t value) {
  Value v;
  v.name = std::string(name);
  v.type = ValueType::Dword;
  v.dword = value;
  return SetValue(hive, path, std::move(v));
}

HRESULT GetString(Hive hive, std::string_view path, std::string_view name, std::string* value) {
  if (!value) return E_INVALIDARG;
  return WithKey(hive, path, [&](const KeyNode& key) {
    const Value* v = internal::FindValue(key, name);
    if (!v) return E_NOTFOUND;
    // Nothing is converted between the types, and on a mismatch *value keeps what it had.
    if (v->type != ValueType::String) return DISP_E_TYPEMISMATCH;
    *value = v->text;
    return S_OK;
  });
}

HRESULT GetDword(Hive hive, std::string_view path, std::string_view name, uint32_t* value) {
  if (!value) return E_INVALIDARG;
  return WithKey(hive, path, [&](const KeyNode& key) {
    const Value* v = internal::FindValue(key, name);
    if (!v) return E_NOTFOUND;
    if (v->type != ValueType::Dword) return DISP_E_TYPEMISMATCH;
    *value = v->dword;
    return S_OK;
  });
}

HRESULT GetValueType(Hive hive, std::string_view path, std::string_view name,
                     ValueType* type) {
  if (!type) return E_INVALIDARG;
  return WithKey(hive, path, [&](const KeyNode& key) {
    const Value* v = internal::FindValue(key, name);
    if (!v) return E_NOTFOUND;
    *type = v->type;
    return S_OK;
  });
}

HRESULT DeleteValue(Hive hive, std::string_view path, std::string_view name) {
  return internal::WriteHive(hive, [&](KeyNode* root, bool* modified) {
    // Looks up rather than creates, so deleting a value from a missing key does not add that key.
    KeyNode* key = internal::FindKey(*root, path);
    if (!key) return E_NOTFOUND;
    *modified = internal::RemoveValue(*key, name);
    return *modified ? S_OK : E_NOTFOUND;
  });
}

// One step of a WriteBatch, applied to the tree under the writer's lock.
struct WriteBatch::Operation {
  enum class Kind { CreateKey, DeleteKey, SetValue, DeleteValue } kind;
  std::string path;
  Value value;  // name only for DeleteValue

  // Tells whether the tree may have changed; a step that finds nothing to do returns false instead
  // of an error, and the batch goes on.
  bool Apply(KeyNode* root) const {
    bool created = false;
    switch (kind) {
      case Kind::CreateKey:
        internal::CreateKeyPath(*root, path, &created);
        return created;
      case Kind::DeleteKey:
        // Also false for the root path, so inside a batch that step does nothing, where the single
        // DeleteKey call returns E_INVALIDARG.
        return internal::RemoveKeyPath(*root, path);
      case Kind::SetValue:
        internal::PutValue(*internal::CreateKeyPath(*root, path, &created), value);
        // The old value is not compared, so a batch with a set step rewrites the file even if the
        // value was the same.
        return true;
      case Kind::DeleteValue: {
        KeyNode* key = internal::FindKey(*root, path);
        return key && internal::RemoveValue(*key, value.name);
      }
    }
    return false;
  }
};

void WriteBatch::CreateKey(std::string_view path) {
  // The step owns copies of its strings, so the caller's text may go away before Commit. Copies of
  // a batch share the steps, which are const for that reason.
  operations_.push_back(std::make_shared<const Operation>(
      Operation{Operation::Kind::CreateKey, std::string(path), {}}));
}

void WriteBatch::DeleteKey(std::string_view path) {
  operations_.push_back(std::make_shared<const Operation>(
      Operation{Operation::Kind::DeleteKey, std::string(path), {}}));
}

void WriteBatch::SetString(std::string_view path, std::string_view name,
                           std::string_view value) {
  Value v;
  v.name = std::string(name);
  // The type is left at its default, ValueType::String.
  v.text = std::string(value);
  operations_.push_back(std::make_shared<const Operation>(
      Operation{Operation::Kind::SetValue, std::string(path), std::move(v)}));
}

void WriteBatch::SetDword(std::string_view path, std::string_view name, uint32_t value) {
  Value v;
  v.name = std::string(name);
  v.type = ValueType::Dword;
  v.dword = value;
  operations_.push_back(std::make_shared<const Operation>(
      Operation{Operation::Kind::SetValue, std::string(path), std::move(v)}));
}

void WriteBatch::DeleteValue(std::string_view path, std::string_view name) {
  Value v;
  v.name = std::string(name);
  // Only the name is used when the step runs, so the value's type and data stay at their defaults.
  operations_.push_back(std::make_shared<const Operation>(
      Operation{Operation::Kind::DeleteValue, std::string(path), std::move(v)}));
}

HRESULT WriteBatch::Commit() const {
  // Each step sees the result of those before it: deleting "A" and then setting a value in "A"
  // leaves a key with just that value. The steps are not cleared, so a second Commit applies them
  // again.
  return internal::WriteHive(hive_, [&](KeyNode* root, bool* modified) {
    for (const auto& operation : operations_) {
      // One changing step is enough to have the file replaced; with none, or an empty batch, it is
      // left alone.
      if (operation->Apply(root)) *modified = true;
    }
    return S_OK;
  });
}

// The internal qualifier is needed, as the plain name would call this function again.
HRESULT CheckHive(Hive hive, std::string* damage) { return internal::CheckHive(hive, damage); }

}  // namespace vantrel::registry
