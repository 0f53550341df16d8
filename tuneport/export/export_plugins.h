// The exporters of tuneport: every disc of the catalogue into files a
// person can take elsewhere. Both run inside one series of the database
// (Export of CPluginBase) and only read it.
//
// CXmcdExportPlugin writes one CDDB disc file per disc, named by its disc id
// ("%08x") in a folder per category under the chosen folder, as CDDB keeps
// them; the CDDB importer reads each folder back to the same fields.
// CCsvExportPlugin writes one CSV file of all discs and tracks.
//
// Export's path is the folder (xmcd) or the file (CSV); without one the
// plug-in asks with its dialog (E_ABORT when the user cancels). Progress is
// reported per disc; a site answering SetProgress with E_ABORT stops the
// export. A file that cannot be written ends the export with its error, and
// GetFailureText names the file, the reason, and what is incomplete.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tuneport/plugin_base.h"

namespace tuneport {

// What both exporters share: the disc list, the progress, the path.
class CExportPlugin : public CPluginBase {
 protected:
  explicit CExportPlugin(std::unique_ptr<PluginDialogs> dialogs);

  // The target from Export's path or the dialog; E_ABORT when cancelled.
  virtual HRESULT ChooseTarget(std::string* target) = 0;
  // Called once with every disc id before the first WriteDisc.
  virtual HRESULT Begin(const std::string& target, const std::vector<uint32_t>& ids) = 0;
  // One disc; S_FALSE when the disc is left out (counted as skipped).
  virtual HRESULT WriteDisc(uint32_t disc_id, ICatalogueRecord* record) = 0;
  // After the last disc (not after a failure).
  virtual HRESULT Finish() = 0;

 private:
  HRESULT DoExport() override;
};

class CXmcdExportPlugin final : public CExportPlugin {
 public:
  explicit CXmcdExportPlugin(std::unique_ptr<PluginDialogs> dialogs);

 protected:
  std::u16string GetName(int kind) override;
  HRESULT ChooseTarget(std::string* target) override;
  HRESULT Begin(const std::string& target, const std::vector<uint32_t>& ids) override;
  HRESULT WriteDisc(uint32_t disc_id, ICatalogueRecord* record) override;
  HRESULT Finish() override;

 private:
  std::string folder_;
  size_t written_ = 0;
};

class CCsvExportPlugin final : public CExportPlugin {
 public:
  explicit CCsvExportPlugin(std::unique_ptr<PluginDialogs> dialogs);
  ~CCsvExportPlugin() override;

 protected:
  std::u16string GetName(int kind) override;
  HRESULT ChooseTarget(std::string* target) override;
  HRESULT Begin(const std::string& target, const std::vector<uint32_t>& ids) override;
  HRESULT WriteDisc(uint32_t disc_id, ICatalogueRecord* record) override;
  HRESULT Finish() override;

 private:
  HRESULT Failed(HRESULT hr);
  std::unique_ptr<class OutputFile> file_;
};

}  // namespace tuneport
