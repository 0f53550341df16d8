/*
 * Passes the CDDB code's reads and writes of settings straight to the catalogue access layer, and
 * copies a worker's collected values into it. The object keeps a bare pointer, so the catalogue
 * must outlive it.
 */
#include "tunebay/dialogs/internet/catalogue_settings.h"

#include "tunebay/catalogue_access.h"

namespace tunebay::dialogs {

namespace {

// "section\key" back into its two parts.
std::pair<std::string, std::string> SplitName(const std::string& name) {
  // Splits at the first backslash, so "Internet\CDDBSite" gives "Internet" and "CDDBSite"; any
  // later backslash stays in the key. A name without one gets an empty section.
  const size_t at = name.find('\\');
  if (at == std::string::npos) return {"", name};
  return {name.substr(0, at), name.substr(at + 1)};
}

}  // namespace

int CatalogueSettings::GetInt(const std::string& section, const std::string& key, int fallback) const {
  return catalogue_->GetInt(section, key, fallback);
}

std::string CatalogueSettings::GetString(const std::string& section, const std::string& key,
                                         const std::string& fallback) const {
  return catalogue_->GetString(section, key, fallback);
}

void CatalogueSettings::SetInt(const std::string& section, const std::string& key, int value) {
  catalogue_->SetInt(section, key, value);
}

void CatalogueSettings::SetString(const std::string& section, const std::string& key, const std::string& value) {
  catalogue_->SetString(section, key, value);
}

// The copy keeps strings and integers apart, so each group goes through the setter of its own
// type. Settings absent from the copy are left untouched.
void CatalogueSettings::WriteBack(const vantrel::cddb::MemorySettings& copy) {
  for (const auto& [name, value] : copy.strings()) {
    const auto [section, key] = SplitName(name);
    SetString(section, key, value);
  }
  for (const auto& [name, value] : copy.ints()) {
    const auto [section, key] = SplitName(name);
    SetInt(section, key, value);
  }
}

}  // namespace tunebay::dialogs
