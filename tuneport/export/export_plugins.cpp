#include "tuneport/export/export_plugins.h"

#include <cstdio>

#include "platform/com/ref.h"
#include "platform/text/utf.h"
#include "tuneport/export/csv_writer.h"
#include "tuneport/export/output_file.h"
#include "tuneport/export/record_reader.h"
#include "tuneport/export/xmcd_writer.h"
#include "tuneport/text_rules.h"

namespace tuneport {

// --- common --------------------------------------------------------------

CExportPlugin::CExportPlugin(std::unique_ptr<PluginDialogs> dialogs)
    : CPluginBase(/*can_import=*/false, /*can_export=*/true, std::move(dialogs)) {}

HRESULT CExportPlugin::DoExport() {
  std::string target;
  HRESULT hr = ChooseTarget(&target);
  if (FAILED(hr)) return hr;
  std::vector<uint32_t> ids;
  hr = AllDiscIds(database(), &ids);
  if (FAILED(hr)) return hr;
  hr = Begin(target, ids);
  if (FAILED(hr)) return hr;
  const uint32_t total = static_cast<uint32_t>(ids.size());
  SetProgress(0, total);
  for (uint32_t i = 0; i < total && !cancelled(); ++i) {
    vantrel::com::Ref<ICatalogueRecord> record;
    if (FAILED(database()->OpenRecord(kRecordKindDisc, ids[i], 0, record.Put())) || !record) {
      CountSkipped(1);  // gone since the list was read, or unreadable
    } else {
      hr = WriteDisc(ids[i], record.Get());
      if (FAILED(hr)) return hr;
      if (hr == S_FALSE) {
        CountSkipped(1);
      } else {
        CountProcessed();
      }
    }
    if ((i + 1) % 64 == 0 || i + 1 == total) {
      char status[64];
      std::snprintf(status, sizeof status, "Exporting disc %u of %u", i + 1, total);
      SetStatusText(Widen(status));
      SetProgress(i + 1, total);
    }
  }
  return cancelled() ? E_ABORT : Finish();
}

// --- xmcd ----------------------------------------------------------------

CXmcdExportPlugin::CXmcdExportPlugin(std::unique_ptr<PluginDialogs> dialogs)
    : CExportPlugin(std::move(dialogs)) {}

std::u16string CXmcdExportPlugin::GetName(int /*kind*/) { return u"CDDB Disc Files (xmcd)"; }

HRESULT CXmcdExportPlugin::ChooseTarget(std::string* target) {
  if (!path().empty()) {
    *target = path();
    return S_OK;
  }
  if (!dialogs()) return E_NOTIMPL;
  return dialogs()->ChooseExportFolder(ParentWindow(), target);
}

HRESULT CXmcdExportPlugin::Begin(const std::string& target, const std::vector<uint32_t>&) {
  folder_ = target;
  written_ = 0;
  std::string reason;
  HRESULT hr = MakeFolder(folder_, &reason);
  if (FAILED(hr)) SetFailureText("The folder " + folder_ + " cannot be made: " + reason + ".");
  return hr;
}

HRESULT CXmcdExportPlugin::WriteDisc(uint32_t disc_id, ICatalogueRecord* record) {
  const std::string text = FormatXmcdDisc(disc_id, record);
  if (text.empty()) return S_FALSE;  // no tracks: no disc file can hold it
  const std::string category = XmcdCategoryFolder(record);
  std::string reason;
  HRESULT hr = MakeFolder(folder_ + "/" + category, &reason);
  char name[16];
  std::snprintf(name, sizeof name, "%08x", disc_id);
  OutputFile file(folder_ + "/" + category + "/" + name);
  if (SUCCEEDED(hr)) hr = file.Open();
  if (SUCCEEDED(hr)) hr = file.Write(text);
  if (SUCCEEDED(hr)) hr = file.Commit(/*sync=*/false);
  if (FAILED(hr)) {
    if (reason.empty()) reason = file.reason();
    SetFailureText("The disc file " + file.path() + " could not be written: " + reason +
                   ".\nNo incomplete file was left; the " + std::to_string(written_) +
                   " disc files written before it in " + folder_ +
                   " are complete, the other discs were not exported.");
    return hr;
  }
  ++written_;
  return S_OK;
}

HRESULT CXmcdExportPlugin::Finish() {
  std::string reason;
  HRESULT hr = SyncFolder(folder_, &reason);
  if (FAILED(hr)) {
    SetFailureText("The disc files in " + folder_ + " could not be brought to the disc: " + reason +
                   ".");
  }
  return hr;
}

// --- CSV -----------------------------------------------------------------

CCsvExportPlugin::CCsvExportPlugin(std::unique_ptr<PluginDialogs> dialogs)
    : CExportPlugin(std::move(dialogs)) {}

CCsvExportPlugin::~CCsvExportPlugin() = default;

std::u16string CCsvExportPlugin::GetName(int /*kind*/) { return u"CSV File (all discs and tracks)"; }

HRESULT CCsvExportPlugin::ChooseTarget(std::string* target) {
  if (!path().empty()) {
    *target = path();
    return S_OK;
  }
  if (!dialogs()) return E_NOTIMPL;
  return dialogs()->ChooseExportFile(ParentWindow(), target);
}

HRESULT CCsvExportPlugin::Failed(HRESULT hr) {
  SetFailureText("The file " + file_->path() + " could not be written: " + file_->reason() +
                 ".\nNothing was written under that name (the incomplete copy was removed).");
  file_.reset();
  return hr;
}

HRESULT CCsvExportPlugin::Begin(const std::string& target, const std::vector<uint32_t>&) {
  file_ = std::make_unique<OutputFile>(target);
  HRESULT hr = file_->Open();
  if (SUCCEEDED(hr)) hr = file_->Write(CsvHeaderRow());
  return FAILED(hr) ? Failed(hr) : S_OK;
}

HRESULT CCsvExportPlugin::WriteDisc(uint32_t disc_id, ICatalogueRecord* record) {
  HRESULT hr = file_->Write(CsvDiscRows(disc_id, record));
  return FAILED(hr) ? Failed(hr) : S_OK;
}

HRESULT CCsvExportPlugin::Finish() {
  HRESULT hr = file_->Commit();
  if (FAILED(hr)) return Failed(hr);
  file_.reset();
  return S_OK;
}

}  // namespace tuneport
