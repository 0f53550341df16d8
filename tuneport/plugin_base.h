// CPluginBase: what every plug-in object of tuneport shares. It carries the
// component interfaces (IPlugin always; IImporter and IExporter only when
// the class can import or export), runs the common Import and Export steps
// (a series of changes on the database around DoImport or DoExport, the
// counters, the result report), and stores one disc with the overwrite
// decision. The derived classes supply GetName and DoImport.
//
// IImporter and IExporter both have a GetName of the same signature, so each
// is carried by a small part object that forwards to the plug-in (the one
// reference count is the plug-in's).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "include/plugin.h"
#include "platform/com/component.h"
#include "platform/com/ref.h"
#include "tuneport/plugin_dialogs.h"

namespace tuneport {

// How storing one disc ended.
enum class StoreOutcome {
  kStored,   // created or overwritten, saved
  kSkipped,  // it existed and the answer was skip
  kAborted,  // it existed and the answer was abort
  kFailed,   // it could neither be opened nor created, or not saved
};

class CPluginBase : public IPlugin, public IPluginFailureText {
 public:
  // IUnknown. IID_IImporter / IID_IExporter are answered only when the class
  // can import / export.
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IPluginFailureText
  HRESULT GetFailureText(BSTR* text) override;

  // Makes a T(args...) and asks it for iid; the object lives only if the
  // query succeeds.
  template <class T, class... Args>
  static HRESULT NewInstance(REFIID iid, void** object, Args&&... args) {
    if (!object) return E_POINTER;
    *object = nullptr;
    T* made = nullptr;
    try {
      made = new T(std::forward<Args>(args)...);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    made->AddRef();
    HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  }

  // The counters of the current (or last) operation.
  uint32_t processed() const { return processed_; }
  uint32_t created() const { return created_; }
  uint32_t updated() const { return updated_; }
  uint32_t skipped() const { return skipped_; }

 protected:
  CPluginBase(bool can_import, bool can_export, std::unique_ptr<PluginDialogs> dialogs);
  virtual ~CPluginBase();
  CPluginBase(const CPluginBase&) = delete;
  CPluginBase& operator=(const CPluginBase&) = delete;

  // kind 0: the importer's name, 1: the exporter's.
  virtual std::u16string GetName(int kind) = 0;
  virtual HRESULT DoImport();
  virtual HRESULT DoExport();

  // Stores one disc: opens its record, or creates it (counted as created);
  // an existing record goes through the overwrite decision (skip counts
  // skipped and processed). write puts the fields; then the record is saved
  // and processed is counted.
  StoreOutcome StoreDisc(uint32_t disc_id, const std::function<void(ICatalogueRecord*)>& write);
  // Saves a record; a failure is remembered and becomes the result of the
  // whole import or export.
  HRESULT SaveRecord(ICatalogueRecord* record);
  // The answer for an existing record: the remembered one, else the site's;
  // kOverwriteUpdate without a site. A site whose question fails (its window
  // closed in some other way) gets kOverwriteAbort: an unanswered question
  // never overwrites a stored record.
  uint32_t DecideOverwrite(ICatalogueRecord* record);

  // Site calls that do nothing without a site. A site that answers
  // SetProgress with E_ABORT cancels the operation: cancelled() is then
  // true, the plug-in stops at the next record and the operation's result
  // is E_ABORT.
  void SetStatusText(const std::u16string& text);
  void SetProgress(uint32_t position, uint32_t total);
  bool cancelled() const { return cancelled_; }
  // True once an overwrite question was answered with abort: an importer
  // that goes record by record stores nothing more.
  bool aborted() const { return aborted_; }
  // What went wrong, for the host's message (UTF-8).
  void SetFailureText(std::string text) { failure_text_ = std::move(text); }
  PluginWindow ParentWindow();

  ICatalogue* database() const { return database_.Get(); }
  IPluginSite* site() const { return site_.Get(); }
  uint32_t flags() const { return flags_; }
  const std::string& path() const { return path_; }  // UTF-8
  PluginDialogs* dialogs() const { return dialogs_.get(); }

  // A record handled without storing it (an export's disc).
  void CountProcessed() { ++processed_; }
  void CountSkipped(uint32_t n) {
    skipped_ += n;
    processed_ += n;
  }

 private:
  struct ImporterPart final : IImporter {
    CPluginBase* outer;
    HRESULT QueryInterface(REFIID iid, void** object) override {
      return outer->QueryInterface(iid, object);
    }
    ULONG AddRef() override { return outer->AddRef(); }
    ULONG Release() override { return outer->Release(); }
    HRESULT GetName(BSTR* name) override { return outer->NameOf(0, name); }
    HRESULT Import(ICatalogue* database, IPluginSite* site, uint32_t flags,
                   const OLECHAR* path) override {
      return outer->Run(0, database, site, flags, path);
    }
  };
  struct ExporterPart final : IExporter {
    CPluginBase* outer;
    HRESULT QueryInterface(REFIID iid, void** object) override {
      return outer->QueryInterface(iid, object);
    }
    ULONG AddRef() override { return outer->AddRef(); }
    ULONG Release() override { return outer->Release(); }
    HRESULT GetName(BSTR* name) override { return outer->NameOf(1, name); }
    HRESULT Export(ICatalogue* database, IPluginSite* site, uint32_t flags,
                   const OLECHAR* path) override {
      return outer->Run(1, database, site, flags, path);
    }
  };

  HRESULT NameOf(int kind, BSTR* name);
  // The common Import (kind 0) and Export (kind 1).
  HRESULT Run(int kind, ICatalogue* database, IPluginSite* site, uint32_t flags,
              const OLECHAR* path);
  void ReportResult();

  vantrel::com::ModuleLock module_lock_;  // keeps the library loaded
  std::atomic<ULONG> refs_{0};
  const bool can_import_;
  const bool can_export_;
  ImporterPart importer_;
  ExporterPart exporter_;
  std::unique_ptr<PluginDialogs> dialogs_;

  vantrel::com::Ref<ICatalogue> database_;
  vantrel::com::Ref<IPluginSite> site_;
  uint32_t processed_ = 0;
  uint32_t created_ = 0;
  uint32_t updated_ = 0;
  uint32_t skipped_ = 0;
  uint32_t remembered_answer_ = 0;
  HRESULT write_failure_ = S_OK;  // the first save that failed
  bool cancelled_ = false;
  bool aborted_ = false;
  std::string failure_text_;
  uint32_t flags_ = 0;
  std::string path_;
};

}  // namespace tuneport
