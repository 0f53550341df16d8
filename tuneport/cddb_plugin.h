// CCddbPlugin: imports CDDB disc files (xmcd format, one or many discs a
// file) into the catalogue. The user picks the files, a category for every
// imported disc, whether track times come from the file headers, and an
// optional filter on artist and title, in the plug-in's file dialog; a host
// without windows sets the same through ICddbImportOptions.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tuneport/cddb_disc_rules.h"
#include "tuneport/plugin_base.h"

namespace tuneport {

class CCddbPlugin final : public CPluginBase, public ICddbImportOptions {
 public:
  // dialogs may be null (no file dialog: Import then needs SetFiles first).
  explicit CCddbPlugin(std::unique_ptr<PluginDialogs> dialogs);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return CPluginBase::AddRef(); }
  ULONG Release() override { return CPluginBase::Release(); }

  // ICddbImportOptions
  HRESULT SetFiles(uint32_t count, const OLECHAR* const* paths) override;
  HRESULT SetCategory(const OLECHAR* category) override;
  HRESULT SetExtractTimes(int32_t extract) override;
  HRESULT SetFilter(uint32_t field, uint32_t mode, const OLECHAR* text) override;

 protected:
  std::u16string GetName(int kind) override;
  HRESULT DoImport() override;

 private:
  HRESULT Choose(CddbImportChoice* choice);
  void ImportFile(const std::string& path, const CddbImportChoice& choice,
                  const CddbFilter& filter);
  // Cancelled in the progress window, or abort answered to a question.
  bool Stopped() const { return cancelled() || aborted(); }
  void StoreRecord(const XmcdDisc& disc, const CddbImportChoice& choice,
                   const CddbFilter& filter);

  // Kept for the object's life, as the filter dialog leaves them.
  CddbFilterSettings filter_;
  // Set through ICddbImportOptions; the file list serves one Import.
  std::optional<std::vector<std::string>> preset_files_;
  std::string preset_category_;
  bool preset_extract_times_ = true;
};

}  // namespace tuneport
