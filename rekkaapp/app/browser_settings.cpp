#include "rekkaapp/app/browser_settings.h"

#include <cstdint>

#include "platform/registry/registry.h"

namespace rekkaapp {

namespace {

using vantrel::registry::Hive;

std::string ProfileKey(const std::string& section) { return "Software\\Vantrel\\Rekka\\" + section; }

}  // namespace

int GetProfileInt(const std::string& section, const std::string& key, int fallback) {
  uint32_t value = 0;
  if (FAILED(vantrel::registry::GetDword(Hive::CurrentUser, ProfileKey(section), key, &value))) {
    return fallback;
  }
  return static_cast<int>(value);
}

void WriteProfileInt(const std::string& section, const std::string& key, int value) {
  vantrel::registry::SetDword(Hive::CurrentUser, ProfileKey(section), key,
                              static_cast<uint32_t>(value));
}

void WriteProfileIntIfChanged(const std::string& section, const std::string& key, int value,
                              int fallback) {
  if (GetProfileInt(section, key, fallback) != value) WriteProfileInt(section, key, value);
}

void WriteProfileFlagIfChanged(const std::string& section, const std::string& key, bool on,
                               int fallback) {
  if ((GetProfileInt(section, key, fallback) != 0) != on) WriteProfileInt(section, key, on ? 1 : 0);
}

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& fallback) {
  std::string value;
  if (FAILED(vantrel::registry::GetString(Hive::CurrentUser, ProfileKey(section), key, &value))) {
    return fallback;
  }
  return value;
}

void WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value) {
  vantrel::registry::SetString(Hive::CurrentUser, ProfileKey(section), key, value);
}

std::string DefaultDatabasePath() {
  std::string value;
  if (FAILED(vantrel::registry::GetString(Hive::LocalMachine, "SOFTWARE\\Vantrel\\Rekka\\Database",
                                          "DefaultDatabase", &value))) {
    return {};
  }
  return value;
}

}  // namespace rekkaapp
