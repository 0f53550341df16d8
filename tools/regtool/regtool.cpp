// regtool: reads and changes the registry from scripts and tests.
//
//   regtool get    HIVE\KEY [NAME]           print a value (default value without NAME)
//   regtool set    HIVE\KEY [NAME VALUE]     create the key / set a REG_SZ value
//   regtool delete HIVE\KEY [NAME]           delete a key (with subkeys) / a value
//   regtool list   HIVE\KEY                  print subkeys ("NAME\") and values
//   regtool check  [HIVE...]                 tell whether the hive files are whole
//
// --dword: set stores a REG_DWORD (decimal or 0x hex); get requires one.
// An empty NAME ("") is the key's default value. Exit status: 0 success,
// 1 failure (message on stderr; for check: a damaged hive), 2 wrong usage.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace {

namespace reg = vantrel::registry;

constexpr char kUsage[] =
    "usage: regtool [--dword] get|set|delete|list HIVE\\KEY [NAME [VALUE]]\n"
    "       regtool check [HIVE...]\n"
    "  HIVE: HKEY_LOCAL_MACHINE (HKLM), HKEY_CURRENT_USER (HKCU), HKEY_CLASSES_ROOT (HKCR)\n"
    "  NAME \"\" is the key's default value; --dword sets or gets a number\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "regtool: %s\n%s", problem, kUsage);
  return 2;
}

const char* Describe(HRESULT hr) {
  if (hr == E_NOTFOUND) return "not found";
  if (hr == DISP_E_TYPEMISMATCH) return "the value has another type";
  if (hr == STG_E_ACCESSDENIED) return "access denied";
  if (hr == E_INVALIDARG) return "invalid argument";
  return "failed";
}

int Fail(const std::string& what, HRESULT hr) {
  std::fprintf(stderr, "regtool: %s: %s (0x%08X)\n", what.c_str(), Describe(hr),
               static_cast<unsigned>(hr));
  return 1;
}

bool ParseDword(const std::string& text, uint32_t* value) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || v > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

std::string ShownName(const std::string& name) { return name.empty() ? "(default)" : name; }

int Get(reg::Hive hive, const std::string& key, const std::string& name, bool dword,
        const std::string& shown) {
  reg::ValueType type;
  HRESULT hr = reg::GetValueType(hive, key, name, &type);
  if (FAILED(hr)) return Fail(shown + " " + ShownName(name), hr);
  if (type == reg::ValueType::Dword) {
    uint32_t value = 0;
    hr = reg::GetDword(hive, key, name, &value);
    if (FAILED(hr)) return Fail(shown + " " + ShownName(name), hr);
    std::printf("%u\n", static_cast<unsigned>(value));
    return 0;
  }
  if (dword) return Fail(shown + " " + ShownName(name), DISP_E_TYPEMISMATCH);
  std::string value;
  hr = reg::GetString(hive, key, name, &value);
  if (FAILED(hr)) return Fail(shown + " " + ShownName(name), hr);
  // Texts may hold any byte, zeros included.
  std::fwrite(value.data(), 1, value.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

int List(reg::Hive hive, const std::string& key, const std::string& shown) {
  HRESULT hr = reg::OpenKey(hive, key);
  if (FAILED(hr)) return Fail(shown, hr);
  std::string name;
  for (uint32_t i = 0; reg::EnumSubKey(hive, key, i, &name) == S_OK; ++i) {
    std::printf("%s\\\n", name.c_str());
  }
  reg::ValueType type;
  for (uint32_t i = 0; reg::EnumValue(hive, key, i, &name, &type) == S_OK; ++i) {
    if (type == reg::ValueType::Dword) {
      uint32_t value = 0;
      reg::GetDword(hive, key, name, &value);
      std::printf("%s\tREG_DWORD\t%u\n", ShownName(name).c_str(), static_cast<unsigned>(value));
    } else {
      std::string value;
      reg::GetString(hive, key, name, &value);
      std::printf("%s\tREG_SZ\t", ShownName(name).c_str());
      std::fwrite(value.data(), 1, value.size(), stdout);
      std::fputc('\n', stdout);
    }
  }
  return 0;
}

// Every hive named (all three when none is): "ok" or what is damaged.
int Check(const std::vector<std::string>& names) {
  std::vector<reg::Hive> hives;
  for (const std::string& name : names) {
    std::optional<reg::Hive> hive = reg::HiveFromName(name);
    if (!hive) return Usage(("unknown hive \"" + name + "\"").c_str());
    hives.push_back(*hive);
  }
  if (hives.empty()) hives = {reg::Hive::ClassesRoot, reg::Hive::CurrentUser, reg::Hive::LocalMachine};
  int status = 0;
  for (reg::Hive hive : hives) {
    const std::string name(reg::HiveName(hive));
    std::string damage;
    HRESULT hr = reg::CheckHive(hive, &damage);
    if (FAILED(hr)) {
      status = Fail(name, hr);
    } else if (hr == S_FALSE) {
      std::fprintf(stderr, "regtool: %s is damaged: %s\n", name.c_str(), damage.c_str());
      status = 1;
    } else {
      std::printf("%s: ok\n", name.c_str());
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  bool dword = false;
  std::vector<std::string> args;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (!options_done && arg == "--dword") {
      dword = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      std::printf("%s", kUsage);
      return 0;
    } else if (!options_done && arg == "--") {
      options_done = true;
    } else {
      args.push_back(arg);
    }
  }
  if (!args.empty() && args[0] == "check") return Check({args.begin() + 1, args.end()});
  if (args.size() < 2) return Usage("missing command or key");
  const std::string& command = args[0];
  const std::string& shown = args[1];
  reg::Hive hive;
  std::string key;
  if (!reg::SplitFullPath(shown, &hive, &key)) {
    return Usage(("unknown hive in \"" + shown + "\"").c_str());
  }
  const size_t extra = args.size() - 2;
  const std::string name = extra >= 1 ? args[2] : std::string();

  if (command == "get") {
    if (extra > 1) return Usage("get takes HIVE\\KEY [NAME]");
    return Get(hive, key, name, dword, shown);
  }
  if (command == "set") {
    if (extra == 0) {
      HRESULT hr = reg::CreateKey(hive, key);
      return FAILED(hr) ? Fail(shown, hr) : 0;
    }
    if (extra != 2) return Usage("set takes HIVE\\KEY [NAME VALUE]");
    const std::string& value = args[3];
    HRESULT hr;
    if (dword) {
      uint32_t number = 0;
      if (!ParseDword(value, &number)) {
        return Usage(("not a 32-bit unsigned number: \"" + value + "\"").c_str());
      }
      hr = reg::SetDword(hive, key, name, number);
    } else {
      hr = reg::SetString(hive, key, name, value);
    }
    return FAILED(hr) ? Fail(shown + " " + ShownName(name), hr) : 0;
  }
  if (command == "delete") {
    if (extra > 1) return Usage("delete takes HIVE\\KEY [NAME]");
    HRESULT hr = extra == 0 ? reg::DeleteKey(hive, key) : reg::DeleteValue(hive, key, name);
    return FAILED(hr) ? Fail(extra == 0 ? shown : shown + " " + ShownName(name), hr) : 0;
  }
  if (command == "list") {
    if (extra != 0) return Usage("list takes HIVE\\KEY");
    return List(hive, key, shown);
  }
  return Usage(("unknown command \"" + command + "\"").c_str());
}
