#include "tunebay/catalogue_access.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/com/create.h"
#include "platform/com/task_memory.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"
#include "tunebay/catalogue_failure.h"
#include "tunebay/fatal_exception.h"
#include "tunebay/import_v20.h"
#include "tunebay/int_list.h"
#include "tunebay/message_box.h"
#include "tunebay/registry_settings.h"

namespace tunebay {

using vantrel::com::Ref;

namespace {

HRESULT CreateRekkaDatabase(Ref<ICatalogue>* database) {
  return CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue,
                          database->PutVoid());
}

std::u16string Wide(const std::string& utf8) { return vantrel::text::Utf8ToUtf16(utf8); }

// The variant a record holds under a name; VT_EMPTY when it has none.
class FieldValue {
 public:
  FieldValue(ICatalogueRecord* record, const std::string& name) {
    VariantInit(&value_);
    if (record && FAILED(record->GetField(Wide(name).c_str(), &value_))) VariantInit(&value_);
  }
  ~FieldValue() { VariantClear(&value_); }
  FieldValue(const FieldValue&) = delete;
  FieldValue& operator=(const FieldValue&) = delete;

  std::optional<int> AsInt() const {
    int32_t n = 0;
    if (value_.vt == VT_EMPTY || FAILED(vantrel::com::VariantToInt32(value_, &n))) return std::nullopt;
    return n;
  }
  std::optional<std::string> AsText() const {
    std::string text;
    if (value_.vt == VT_EMPTY || FAILED(vantrel::com::VariantToUtf8(value_, &text))) return std::nullopt;
    return text;
  }
  std::u16string AsWide() const {
    if (value_.vt == VT_BSTR) return std::u16string(vantrel::com::BstrView(value_.bstrVal));
    return {};
  }
  bool present() const { return value_.vt != VT_EMPTY; }

 private:
  VARIANT value_;
};

// The value of `name` in `from` put into `to`; a value that `from` does not
// hold is removed from `to` too.
HRESULT CopyValue(ICatalogueRecord* from, ICatalogueRecord* to, const std::string& name) {
  const std::u16string wide = Wide(name);
  VARIANT value;
  VariantInit(&value);
  if (FAILED(from->GetField(wide.c_str(), &value))) {
    return SUCCEEDED(to->DeleteField(wide.c_str())) ? S_OK : E_FAIL;
  }
  const HRESULT hr = to->PutField(wide.c_str(), &value);
  VariantClear(&value);
  return hr;
}

int ReadList(ICatalogueRecord* record, const std::string& name, int capacity, int* out) {
  FieldValue value(record, name);
  return DecodeIntList(value.present() ? value.AsWide() : u" ", capacity, out);
}


std::string FormatDiscKey(uint32_t disc_id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(disc_id));
  return text;
}

}  // namespace

std::string SettingName(const std::string& section, const std::string& key) {
  return section + "\\" + key;
}

std::string ProgramFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.find_last_of("/\\") + 1);
}

CatalogueAccess::CatalogueAccess(DatabaseFactory factory, std::string program_dir)
    : factory_(factory ? std::move(factory) : DatabaseFactory(CreateRekkaDatabase)),
      program_dir_(program_dir.empty() ? ProgramFolder() : std::move(program_dir)) {}

CatalogueAccess::~CatalogueAccess() { Close(); }

std::string UserCatalogueFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  const std::string base = data != nullptr && data[0] == '/' ? std::string(data)
                           : home != nullptr && home[0] == '/' ? std::string(home) + "/.local/share"
                                                               : std::string();
  return base.empty() ? std::string() : base + "/vantrel/";
}

std::string CatalogueAccess::ResolvePath(const std::string& path) const {
  if (!path.empty()) return path;
  const std::string registered = DefaultCataloguePath();
  if (!registered.empty()) return registered;
  // An installed player lives in a folder its user cannot write (/usr/bin):
  // then the catalogue is the user's own, in the data folder.
  const std::string beside = program_dir_ + "default.rkc";
  const std::string user_folder = UserCatalogueFolder();
  if (access(beside.c_str(), F_OK) == 0 || access(program_dir_.c_str(), W_OK) == 0 || user_folder.empty()) {
    return beside;
  }
  std::error_code ignored;
  std::filesystem::create_directories(user_folder, ignored);
  return user_folder + "default.rkc";
}

HRESULT CatalogueAccess::TryOpen(const std::string& path, int flags) {
  Ref<ICatalogue> database;
  HRESULT hr = factory_(&database);
  if (FAILED(hr) || !database) return FAILED(hr) ? hr : E_FAIL;
  const std::u16string wide = Wide(path);
  hr = database->Open(wide.c_str(), 0);
  if (FAILED(hr) && (flags & kOpenCreateIfMissing)) {
    const HRESULT created = database->Create(wide.c_str());
    if (SUCCEEDED(created)) hr = created;
  }
  if (FAILED(hr)) return hr;
  database_ = std::move(database);
  path_ = path;
  read_only_ = false;
  return S_OK;
}

bool CatalogueAccess::Open(const std::string& requested, int flags) {
  const std::string path = ResolvePath(requested);
  const HRESULT hr = TryOpen(path, flags);
  if (SUCCEEDED(hr)) return true;
  if ((flags & kOpenBrowseOnFailure) && IsWriteRefusal(hr)) {
    Ref<ICatalogue> readable;
    if (SUCCEEDED(AttachForReading(path, &readable))) {
      database_ = std::move(readable);
      path_ = path;
      read_only_ = true;
      return OfferReadOnly(path, hr, flags);
    }
  }
  if (flags & kOpenBrowseOnFailure) return OfferBrowse(path, hr, flags);
  if (!(flags & kOpenSilent)) {
    PlayerMessageBox(0, "Could not open or create the database:\n" + path + "\n" + CatalogueFailureReason(hr) +
                            ".\nTry starting Tunebay with the /wizard command-line option.\n\n"
                            "Tunebay will now close.");
  }
  return false;
}

bool CatalogueAccess::OfferBrowse(const std::string& path, HRESULT why, int flags) {
  const MessageAnswer answer = PlayerMessageBox(
      0, "Could not open database:\n" + path + "\n" + CatalogueFailureReason(why) +
             ".\n\nWould you like to browse for the database file?",
      MessageButtons::kYesNo);
  if (answer != MessageAnswer::kYes) return false;
  const std::string chosen = BrowseForCatalogue(path);
  if (chosen.empty()) return false;
  if (!Open(chosen, flags & ~kOpenBrowseOnFailure)) return false;
  SetDefaultCataloguePath(chosen);
  return true;
}

void CatalogueAccess::Close() {
  if (!database_) return;
  try {
    WriteBack();
  } catch (const CFatalException&) {
    // The message has been shown; the catalogue is closed all the same.
  }
  database_->Close();
  database_.Reset();
  path_.clear();
  unsaved_.clear();
  read_only_ = false;
  RemoveReadingCopy();
}

bool CatalogueAccess::HasOpenRecords() const { return settings_.record || cache_count_ > 0; }

void CatalogueAccess::CachedRecord::NoteChanged(const std::string& name) {
  for (const std::string& known : changed) {
    if (known == name) return;
  }
  changed.push_back(name);
}

HRESULT CatalogueAccess::StoreChanges(uint32_t kind, const CachedRecord& cached) {
  if (cached.changed.empty() && !cached.created) return S_FALSE;
  Ref<ICatalogueRecord> stored;
  HRESULT hr = database_->OpenRecord(kind, cached.disc_id, 0, stored.Put());
  if (hr == E_FAIL && kind == kRecordKindDisc) {
    hr = database_->CreateRecord(kind, cached.disc_id, stored.Put());
  }
  if (FAILED(hr)) return hr;
  for (const std::string& name : cached.changed) {
    hr = CopyValue(cached.record.Get(), stored.Get(), name);
    if (FAILED(hr)) return hr;
  }
  return stored->Save();
}

void CatalogueAccess::MoveOpenRecordsToUnsaved() {
  if (settings_.record) {
    settings_.kind = kRecordKindGlobal;
    unsaved_.push_back(std::move(settings_));
    settings_ = CachedRecord{};
  }
  for (int i = 0; i < cache_count_; ++i) {
    unsaved_.push_back(std::move(cache_[i]));
    cache_[i] = CachedRecord{};
  }
  cache_count_ = 0;
}

CatalogueAccess::CachedRecord* CatalogueAccess::FindUnsaved(uint32_t kind, uint32_t disc_id) {
  for (CachedRecord& kept : unsaved_) {
    if (kept.kind == kind && (kind == kRecordKindGlobal || kept.disc_id == disc_id)) return &kept;
  }
  return nullptr;
}

HRESULT CatalogueAccess::StoreUnsaved(std::string* failed) {
  MoveOpenRecordsToUnsaved();
  // One Lock from reading each record again to saving it: writers in other
  // programs wait, and nothing they stored in between is overwritten.
  const HRESULT locked = database_->Lock();
  HRESULT result = S_OK;
  std::string written;  // the first record that was stored
  for (const CachedRecord& cached : unsaved_) {
    const std::string what = cached.kind == kRecordKindGlobal ? std::string("[Global Settings]")
                                                               : "[Record " + FormatDiscKey(cached.disc_id) + "]";
    const HRESULT hr = SUCCEEDED(locked) ? StoreChanges(cached.kind, cached) : locked;
    const bool had_changes = !cached.changed.empty() || cached.created;
    if (FAILED(hr) && had_changes && SUCCEEDED(result)) {
      result = hr;
      *failed = what;
    }
    if (hr == S_OK && written.empty()) written = what;
  }
  // The outermost Unlock makes the saves durable.
  if (SUCCEEDED(locked)) {
    const HRESULT unlocked = database_->Unlock();
    if (FAILED(unlocked) && SUCCEEDED(result) && !written.empty()) {
      result = unlocked;
      *failed = written;
    }
  }
  // On failure every record stays: read-only, the file is not read again.
  if (SUCCEEDED(result)) unsaved_.clear();
  return result;
}

void CatalogueAccess::WriteBack() {
  if (!database_ || (!HasOpenRecords() && unsaved_.empty())) return;
  if (read_only_) {
    // Held in memory: what was read is not read again, what was changed
    // is kept.
    MoveOpenRecordsToUnsaved();
    return;
  }
  std::string failed;
  const HRESULT hr = StoreUnsaved(&failed);
  if (FAILED(hr)) SaveFailed(hr, failed);
}

void CatalogueAccess::NoteRecordOpened() {
  if (records_opened_) records_opened_();
}

void CatalogueAccess::RecordFailed(const std::string& what) {
  if (fatal_shown_) return;
  fatal_shown_ = true;
  PlayerMessageBox(0, "Fatal error opening database file:\n" + path_ + " " + what +
                          "\nThe file may be damaged or in use by another program.\n\n"
                          "Tunebay will now close.");
  throw CFatalException();
}

CatalogueAccess::CachedRecord* CatalogueAccess::SettingsEntry() {
  if (settings_.record) return &settings_;
  if (CachedRecord* kept = FindUnsaved(kRecordKindGlobal, 0)) return kept;
  if (fatal_shown_) return nullptr;
  const HRESULT hr =
      database_ ? database_->OpenRecord(kRecordKindGlobal, 0, 0, settings_.record.Put()) : E_UNEXPECTED;
  if (SUCCEEDED(hr) && settings_.record) {
    if (cache_count_ == 0) NoteRecordOpened();
    return &settings_;
  }
  settings_ = CachedRecord{};
  // Read-only, nothing is lost by going without: the defaults serve.
  if (!read_only_) RecordFailed("[Global Settings]");
  return nullptr;
}

ICatalogueRecord* CatalogueAccess::SettingsRecord() {
  CachedRecord* entry = SettingsEntry();
  return entry ? entry->record.Get() : nullptr;
}

CatalogueAccess::CachedRecord* CatalogueAccess::DiscEntry(uint32_t disc_id) {
  for (int i = 0; i < cache_count_; ++i) {
    if (cache_[i].disc_id == disc_id) return &cache_[i];
  }
  if (CachedRecord* kept = FindUnsaved(kRecordKindDisc, disc_id)) return kept;
  if (fatal_shown_) return nullptr;
  Ref<ICatalogueRecord> record;
  bool created = false;
  if (database_ && (cache_count_ < kRecordCacheSize || read_only_)) {
    if (FAILED(database_->OpenRecord(kRecordKindDisc, disc_id, 0, record.Put())) || !record) {
      created = SUCCEEDED(database_->CreateRecord(kRecordKindDisc, disc_id, record.Put()));
    }
  }
  if (!record) {
    RecordFailed("[Record " + FormatDiscKey(disc_id) + "]");
    return nullptr;
  }
  if (cache_count_ == kRecordCacheSize) {
    // Read-only: held in memory like the records before it.
    unsaved_.push_back(CachedRecord{disc_id, kRecordKindDisc, std::move(record), {}, created});
    return &unsaved_.back();
  }
  const bool first = !HasOpenRecords();
  cache_[cache_count_++] = CachedRecord{disc_id, kRecordKindDisc, std::move(record), {}, created};
  if (first) NoteRecordOpened();
  return &cache_[cache_count_ - 1];
}

ICatalogueRecord* CatalogueAccess::DiscRecord(uint32_t disc_id) {
  CachedRecord* entry = DiscEntry(disc_id);
  return entry ? entry->record.Get() : nullptr;
}

void CatalogueAccess::Put(CachedRecord* entry, const std::string& name, VARIANT value) {
  if (entry && SUCCEEDED(entry->record->PutField(Wide(name).c_str(), &value))) {
    entry->NoteChanged(name);
  }
  VariantClear(&value);
}

std::optional<int> CatalogueAccess::FindInt(const std::string& section, const std::string& key) {
  return FieldValue(SettingsRecord(), SettingName(section, key)).AsInt();
}

std::optional<std::string> CatalogueAccess::FindString(const std::string& section,
                                                       const std::string& key) {
  return FieldValue(SettingsRecord(), SettingName(section, key)).AsText();
}

int CatalogueAccess::GetInt(const std::string& section, const std::string& key, int fallback) {
  return FindInt(section, key).value_or(fallback);
}

std::string CatalogueAccess::GetString(const std::string& section, const std::string& key,
                                       const std::string& fallback) {
  return FindString(section, key).value_or(fallback);
}

void CatalogueAccess::SetInt(const std::string& section, const std::string& key, int value) {
  CachedRecord* entry = SettingsEntry();  // first: it may throw
  Put(entry, SettingName(section, key), vantrel::com::MakeInt32Variant(value));
}

void CatalogueAccess::SetString(const std::string& section, const std::string& key,
                                const std::string& value) {
  CachedRecord* entry = SettingsEntry();  // first: it may throw
  Put(entry, SettingName(section, key), vantrel::com::MakeUtf8Variant(value));
}

int CatalogueAccess::GetIntList(const std::string& section, const std::string& key, int capacity,
                                int* out) {
  return ReadList(SettingsRecord(), SettingName(section, key), capacity, out);
}

HRESULT CatalogueAccess::SetIntList(const std::string& section, const std::string& key, int count,
                                    const int* values) {
  std::u16string text;
  if (FAILED(EncodeIntList(count, values, &text))) return E_INVALIDARG;
  CachedRecord* entry = SettingsEntry();  // first: it may throw
  Put(entry, SettingName(section, key), vantrel::com::MakeTextVariant(text));
  return S_OK;
}

int CatalogueAccess::GetDiscInt(uint32_t disc_id, const std::string& field, int fallback) {
  return FieldValue(DiscRecord(disc_id), field).AsInt().value_or(fallback);
}

std::string CatalogueAccess::GetDiscString(uint32_t disc_id, const std::string& field,
                                           const std::string& fallback) {
  return FieldValue(DiscRecord(disc_id), field).AsText().value_or(fallback);
}

void CatalogueAccess::SetDiscInt(uint32_t disc_id, const std::string& field, int value) {
  CachedRecord* entry = DiscEntry(disc_id);  // first: it may throw
  Put(entry, field, vantrel::com::MakeInt32Variant(value));
}

void CatalogueAccess::SetDiscString(uint32_t disc_id, const std::string& field,
                                    const std::string& value) {
  CachedRecord* entry = DiscEntry(disc_id);  // first: it may throw
  Put(entry, field, vantrel::com::MakeUtf8Variant(value));
}

int CatalogueAccess::GetDiscIntList(uint32_t disc_id, const std::string& field, int capacity,
                                    int* out) {
  return ReadList(DiscRecord(disc_id), field, capacity, out);
}

HRESULT CatalogueAccess::SetDiscIntList(uint32_t disc_id, const std::string& field, int count,
                                        const int* values) {
  std::u16string text;
  if (FAILED(EncodeIntList(count, values, &text))) return E_INVALIDARG;
  CachedRecord* entry = DiscEntry(disc_id);  // first: it may throw
  Put(entry, field, vantrel::com::MakeTextVariant(text));
  return S_OK;
}

std::vector<std::string> CatalogueAccess::ListValues(const std::string& field) {
  std::vector<std::string> list;
  if (!database_) return list;
  const std::u16string name = Wide(field);
  const OLECHAR* names[] = {name.c_str()};
  uint32_t count = 0;
  VARIANT* values = nullptr;
  if (FAILED(database_->GetLookup(kRecordKindDisc, 0, 1, names, &count, &values, nullptr)) || !values) {
    return list;
  }
  for (uint32_t i = 0; i < count; ++i) {
    std::string text;
    if (values[i].vt != VT_EMPTY && SUCCEEDED(vantrel::com::VariantToUtf8(values[i], &text))) {
      list.push_back(std::move(text));
    }
    VariantClear(&values[i]);
  }
  CoTaskMemFree(values);
  return list;
}

Version20Import CatalogueAccess::ImportVersion20(const std::string& path, IPluginSite* progress) {
  if (!database_) return Version20Import::kFailed;
  Version20ImportUi ui;
  ui.message_box = [](const std::string& text) { PlayerMessageBox(0, text); };
  return tunebay::ImportVersion20(database_.Get(), progress, path, ui);
}

std::string CatalogueAccess::GetDiscBinary(uint32_t disc_id, const std::string& name) {
  ICatalogueRecord* record = DiscRecord(disc_id);
  if (record == nullptr) return {};
  uint32_t count = 0;
  void* data = nullptr;
  if (FAILED(record->GetBinary(Wide(name).c_str(), &count, &data)) || data == nullptr) return {};
  std::string bytes(static_cast<const char*>(data), count);
  CoTaskMemFree(data);
  return bytes;
}

}  // namespace tunebay
