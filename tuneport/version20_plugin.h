// C20Plugin: moves the discs (and on request the settings) of the player's
// version 2.0 initialization file into the catalogue. A section named by
// eight hexadecimal digits is a disc; its keys become the disc record's
// fields. Other sections are settings; with kVersion20ImportSettings their
// keys become "Section\Key" fields of the global record.
#pragma once

#include <memory>
#include <string>

#include "tuneport/ini_file.h"
#include "tuneport/plugin_base.h"

namespace tuneport {

class C20Plugin final : public CPluginBase {
 public:
  // dialogs may be null (flags without a file then fail with E_NOTIMPL).
  explicit C20Plugin(std::unique_ptr<PluginDialogs> dialogs);

  // The file taken without asking: tunebay.ini in the configuration folder
  // (where an old installation's file is put for migration).
  static std::string DefaultFile();

  // Whether a section name is a disc id: exactly eight hexadecimal digits.
  static bool IsDiscSection(std::string_view name);

 protected:
  std::u16string GetName(int kind) override;
  HRESULT DoImport() override;

 private:
  HRESULT ChooseFile(std::string* file);
  // false: stop the whole import.
  bool ImportDiscSection(const IniFile& ini, const std::string& name);
  bool ImportSettingsSection(const IniFile& ini, const std::string& name);
};

// A value as the catalogue gets it: only digits (or nothing) is a number,
// anything else stays text. Digits beyond the 32-bit range stay text, so
// nothing is lost.
VARIANT TypedValue(const std::string& value);

}  // namespace tuneport
