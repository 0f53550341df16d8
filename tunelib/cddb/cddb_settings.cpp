#include "tunelib/cddb/cddb_settings.h"

namespace vantrel::cddb {

int MemorySettings::GetInt(const std::string& section, const std::string& key,
                           int fallback) const {
  auto it = ints_.find(Name(section, key));
  return it == ints_.end() ? fallback : it->second;
}

std::string MemorySettings::GetString(const std::string& section, const std::string& key,
                                      const std::string& fallback) const {
  auto it = strings_.find(Name(section, key));
  return it == strings_.end() ? fallback : it->second;
}

void MemorySettings::SetInt(const std::string& section, const std::string& key, int value) {
  strings_.erase(Name(section, key));
  ints_[Name(section, key)] = value;
}

void MemorySettings::SetString(const std::string& section, const std::string& key,
                               const std::string& value) {
  ints_.erase(Name(section, key));
  strings_[Name(section, key)] = value;
}

}  // namespace vantrel::cddb
