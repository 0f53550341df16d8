// The registry: three hives of keys and values kept as text files in the
// configuration folder ($VANTREL_CONFIG_DIR, else $XDG_CONFIG_HOME/vantrel,
// else ~/.config/vantrel). See hive_format.md for the file layout.
//
// Keys are addressed by paths relative to a hive, components separated by
// backslashes ("CLSID\\{...}\\InprocServer32"); empty components (leading,
// trailing or doubled backslashes) are ignored, and the empty path is the
// hive's root key. Key and value names compare case-insensitively (ASCII)
// and keep the case they were first created with. The empty value name is
// the key's default value. Values are REG_SZ (UTF-8 text) or REG_DWORD.
//
// Every write takes the hive's lock file, re-reads the hive, applies the
// change and atomically replaces the file, so concurrent writers in any
// number of processes never lose each other's changes. Reads see every
// completed write of every process. A hive file that cannot be parsed reads
// as empty; the next write moves it aside (".damaged-<time>") before writing.
//
// Results: S_OK; E_NOTFOUND (missing key or value); E_NOMOREITEMS (an
// enumeration index past the end); DISP_E_TYPEMISMATCH (value of the other
// type); E_INVALIDARG (null out pointer, unknown hive); E_FAIL or a STG_E_
// code for I/O errors. All functions are thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"

namespace vantrel::registry {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

enum class ValueType : uint32_t { String = 1, Dword = 4 };  // REG_SZ, REG_DWORD

// "HKEY_CLASSES_ROOT"/"HKCR", "HKEY_CURRENT_USER"/"HKCU",
// "HKEY_LOCAL_MACHINE"/"HKLM", any case.
std::optional<Hive> HiveFromName(std::string_view name);
std::string_view HiveName(Hive hive);  // "HKEY_CLASSES_ROOT", ...
// Splits "HKEY_CLASSES_ROOT\\CLSID\\{...}" into hive and key path. False for
// an unknown hive name.
bool SplitFullPath(std::string_view full, Hive* hive, std::string* path);

// Creates the key and any missing parent keys; S_OK also when it exists.
HRESULT CreateKey(Hive hive, std::string_view path);
// S_OK when the key exists, else E_NOTFOUND.
HRESULT OpenKey(Hive hive, std::string_view path);
// Removes the key with all its subkeys and values. The root key cannot be
// deleted (E_INVALIDARG).
HRESULT DeleteKey(Hive hive, std::string_view path);
// Name of the index-th subkey in case-insensitive name order.
HRESULT EnumSubKey(Hive hive, std::string_view path, uint32_t index, std::string* name);
// Name and type of the index-th value in case-insensitive name order (the
// default value, named "", comes first).
HRESULT EnumValue(Hive hive, std::string_view path, uint32_t index, std::string* name,
                  ValueType* type);

// Setting a value creates its key (and parents) when missing and replaces a
// value of either type.
HRESULT SetString(Hive hive, std::string_view path, std::string_view name,
                  std::string_view value);
HRESULT SetDword(Hive hive, std::string_view path, std::string_view name, uint32_t value);
HRESULT GetString(Hive hive, std::string_view path, std::string_view name, std::string* value);
HRESULT GetDword(Hive hive, std::string_view path, std::string_view name, uint32_t* value);
HRESULT GetValueType(Hive hive, std::string_view path, std::string_view name,
                     ValueType* type);
HRESULT DeleteValue(Hive hive, std::string_view path, std::string_view name);

// Several changes to one hive written in one go (one lock, one file
// replacement), for registration code that writes many values. Deleting a
// key or value that is missing is not an error inside a batch.
class WriteBatch {
 public:
  explicit WriteBatch(Hive hive) : hive_(hive) {}
  void CreateKey(std::string_view path);
  void DeleteKey(std::string_view path);
  void SetString(std::string_view path, std::string_view name, std::string_view value);
  void SetDword(std::string_view path, std::string_view name, uint32_t value);
  void DeleteValue(std::string_view path, std::string_view name);
  // Applies the changes in order. Returns the write's result.
  HRESULT Commit() const;

  struct Operation;  // private to the implementation

 private:
  Hive hive_;
  std::vector<std::shared_ptr<const Operation>> operations_;
};

// S_OK when the hive's file is whole (or not there yet), S_FALSE when it is
// damaged: *damage then names the malformed lines. Reading a damaged hive
// gives every key and value that still parses; the next change moves the
// damaged file aside and writes those with the change.
HRESULT CheckHive(Hive hive, std::string* damage);

// The folder that holds the hive files, as resolved from the environment at
// the time of the call.
std::string ConfigDir();

}  // namespace vantrel::registry
