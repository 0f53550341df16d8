// The CDDB code's view of the player's settings: ISettings over the
// catalogue access layer. The access layer is not thread-safe, so this is
// for the user-interface thread only; a worker gets a MemorySettings copy
// and its changes are written back here (WriteBack) on that thread.
#pragma once

#include "tunelib/cddb/cddb_settings.h"

namespace tunebay {
class CatalogueAccess;
}

namespace tunebay::dialogs {

class CatalogueSettings : public vantrel::cddb::ISettings {
 public:
  explicit CatalogueSettings(CatalogueAccess* catalogue) : catalogue_(catalogue) {}
  int GetInt(const std::string& section, const std::string& key, int fallback) const override;
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& fallback) const override;
  void SetInt(const std::string& section, const std::string& key, int value) override;
  void SetString(const std::string& section, const std::string& key, const std::string& value) override;

  // Stores every value a worker put into its copy.
  void WriteBack(const vantrel::cddb::MemorySettings& copy);

 private:
  CatalogueAccess* catalogue_;
};

}  // namespace tunebay::dialogs
