#include "tuneport/plugin_base.h"

#include "platform/text/utf.h"

namespace tuneport {

CPluginBase::CPluginBase(bool can_import, bool can_export, std::unique_ptr<PluginDialogs> dialogs)
    : can_import_(can_import), can_export_(can_export), dialogs_(std::move(dialogs)) {
  importer_.outer = this;
  exporter_.outer = this;
}

CPluginBase::~CPluginBase() = default;

HRESULT CPluginBase::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IPlugin) {
    *object = static_cast<IPlugin*>(this);
  } else if (iid == IID_IPluginFailureText) {
    *object = static_cast<IPluginFailureText*>(this);
  } else if (iid == IID_IImporter && can_import_) {
    *object = static_cast<IImporter*>(&importer_);
  } else if (iid == IID_IExporter && can_export_) {
    *object = static_cast<IExporter*>(&exporter_);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CPluginBase::AddRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG CPluginBase::Release() {
  ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT CPluginBase::GetFailureText(BSTR* text) {
  if (!text) return E_POINTER;
  *text = vantrel::com::BstrFromUtf16(vantrel::text::Utf8ToUtf16(failure_text_));
  if (!*text) return E_OUTOFMEMORY;
  return failure_text_.empty() ? S_FALSE : S_OK;
}

HRESULT CPluginBase::DoImport() { return E_NOTIMPL; }
HRESULT CPluginBase::DoExport() { return E_NOTIMPL; }

HRESULT CPluginBase::NameOf(int kind, BSTR* name) {
  if (!name) return E_POINTER;
  *name = vantrel::com::BstrFromUtf16(GetName(kind));
  return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CPluginBase::Run(int kind, ICatalogue* database, IPluginSite* site, uint32_t flags,
                         const OLECHAR* path) {
  if (!database) return E_INVALIDARG;
  database_ = vantrel::com::Ref<ICatalogue>::Share(database);
  site_ = vantrel::com::Ref<IPluginSite>::Share(site);
  processed_ = created_ = updated_ = skipped_ = 0;
  remembered_answer_ = 0;
  write_failure_ = S_OK;
  cancelled_ = false;
  aborted_ = false;
  failure_text_.clear();
  path_.clear();

  // One series of changes keeps the catalogue file open for the whole
  // operation instead of once per record.
  HRESULT hr = database_->Lock();
  if (SUCCEEDED(hr)) {
    flags_ = flags;
    if (path) path_ = vantrel::text::Utf16ToUtf8(path);
    try {
      hr = kind == 0 ? DoImport() : DoExport();
    } catch (const std::bad_alloc&) {
      hr = E_OUTOFMEMORY;
    } catch (...) {
      hr = E_FAIL;
    }
    // Ended only when begun: a failed Lock left nothing to end. The
    // outermost Unlock makes the import durable, so its failure (and any
    // save that failed on the way) is the import's result.
    HRESULT unlocked = database_->Unlock();
    if (SUCCEEDED(hr) && cancelled_) hr = E_ABORT;
    if (SUCCEEDED(hr) && FAILED(write_failure_)) hr = write_failure_;
    if (SUCCEEDED(hr) && FAILED(unlocked)) hr = unlocked;
  }
  if (processed_ != 0) ReportResult();
  database_.Reset();
  site_.Reset();
  return hr;
}

void CPluginBase::ReportResult() {
  if (!site_) return;
  PluginResult result{sizeof(PluginResult), kResultValidMask, processed_, created_, updated_,
                      skipped_};
  site_->ReportResult(&result);
}

uint32_t CPluginBase::DecideOverwrite(ICatalogueRecord* record) {
  if (remembered_answer_ != 0) return remembered_answer_;
  if (!site_) return kOverwriteUpdate;
  uint32_t answer = 0;
  if (FAILED(site_->QueryOverwrite(record, &answer))) answer = kOverwriteAbort;
  uint32_t low = answer & 0xFFu;
  if (answer & kOverwriteApplyToAll) remembered_answer_ = low;
  if (low == kOverwriteAbort) aborted_ = true;
  return low;
}

StoreOutcome CPluginBase::StoreDisc(uint32_t disc_id,
                                    const std::function<void(ICatalogueRecord*)>& write) {
  vantrel::com::Ref<ICatalogueRecord> record;
  if (FAILED(database_->OpenRecord(kRecordKindDisc, disc_id, 0, record.Put()))) {
    if (FAILED(database_->CreateRecord(kRecordKindDisc, disc_id, record.Put())) || !record) {
      return StoreOutcome::kFailed;
    }
    ++created_;
  } else {
    switch (DecideOverwrite(record.Get())) {
      case kOverwriteSkip:
        CountSkipped(1);
        return StoreOutcome::kSkipped;
      case kOverwriteAbort:
        return StoreOutcome::kAborted;
      default:
        ++updated_;
        break;
    }
  }
  write(record.Get());
  if (FAILED(SaveRecord(record.Get()))) return StoreOutcome::kFailed;
  ++processed_;
  return StoreOutcome::kStored;
}

HRESULT CPluginBase::SaveRecord(ICatalogueRecord* record) {
  HRESULT hr = record->Save();
  if (FAILED(hr) && SUCCEEDED(write_failure_)) write_failure_ = hr;
  return hr;
}

void CPluginBase::SetStatusText(const std::u16string& text) {
  if (site_) site_->SetStatusText(text.c_str());
}

void CPluginBase::SetProgress(uint32_t position, uint32_t total) {
  if (site_ && site_->SetProgress(position, total) == E_ABORT) cancelled_ = true;
}

PluginWindow CPluginBase::ParentWindow() {
  PluginWindow window = nullptr;
  if (site_ && FAILED(site_->GetParentWindow(&window))) window = nullptr;
  return window;
}

}  // namespace tuneport
