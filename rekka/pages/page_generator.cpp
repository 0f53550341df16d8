#include "rekka/pages/page_generator.h"

#include <memory>
#include <utility>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/debug/debug_output.h"
#include "platform/text/utf.h"
#include "rekka/pages/disc_list_reader.h"
#include "rekka/pages/locked_catalogue.h"
#include "rekka/pages/record_fields.h"
#include "rekka/pages/template_expander.h"
#include "rekka/rekka_database.h"

namespace rekka::pages {

namespace {

using vantrel::com::Ref;
using vantrel::debug::Printf;

// A disc of the list: artist and title, and its cover from the locked file.
class ListedFields final : public DiscFields {
 public:
  ListedFields(const ListedDisc& disc, CatalogueFile* file) : disc_(disc), file_(file) {}

  uint32_t id() const override { return disc_.id; }
  bool Text(std::string_view name, std::string* out) const override {
    if (name == "Artist") {
      out->assign(disc_.artist);
    } else if (name == "Title") {
      out->assign(disc_.title);
    } else {
      return false;
    }
    return true;
  }
  bool Integer(std::string_view name, int32_t* out) const override {
    std::string text;
    return Text(name, &text) &&
           SUCCEEDED(vantrel::com::ParseInt32(vantrel::text::Utf8ToUtf16(text), out));
  }
  bool HasCover() const override {
    uint64_t size = 0;
    return SUCCEEDED(file_->GetAttachment(disc_.id, u"cover", nullptr, &size)) && size > 0;
  }
  bool ReadCover(std::string* bytes) const override {
    uint64_t size = 0;
    return SUCCEEDED(file_->GetAttachment(disc_.id, u"cover", bytes, &size)) && size > 0;
  }

 private:
  const ListedDisc& disc_;
  CatalogueFile* file_;
};

class CatalogueServices final : public PageServices {
 public:
  CatalogueServices(std::string path, CatalogueFile* file, PagesRuntime* runtime, bool read_only)
      : path_(std::move(path)), file_(file), runtime_(runtime), reader_(file, read_only) {}

  SharedDiscList DiscList() override {
    int64_t start = TickMs();
    bool from_cache = false;
    SharedDiscList list = runtime_->lists().Get(
        path_, file_->time_stamp(), [&] { return Build(start); }, &from_cache);
    if (from_cache) {
      Printf("PROFILE: %d ms (%s)\n", static_cast<int>(TickMs() - start), "Taken from cache");
    }
    return list;
  }

  LetterSource* Letters() override { return &reader_; }

  std::unique_ptr<DiscFields> FieldsOfListed(const ListedDisc& disc) override {
    return std::make_unique<ListedFields>(disc, file_);
  }

  // After the page: the artist table and disc list a list read from every
  // bucket made.
  void StoreDerivedStreams() { reader_.StoreDerivedStreams(); }

  bool WriteCover(std::string_view bytes, std::string* file_name) override {
    return runtime_->covers().Write(bytes, file_name);
  }

 private:
  SharedDiscList Build(int64_t start) {
    SharedDiscList list = reader_.Read();
    Printf("PROFILE: %d ms (%s)\n", static_cast<int>(TickMs() - start), "Complete CD list built");
    // Filed by letter; each letter is sorted the first time a page shows it.
    Printf("PROFILE: %d ms (%s)\n", static_cast<int>(TickMs() - start), "Complete CD sorted");
    return list;
  }

  std::string path_;
  CatalogueFile* file_;
  PagesRuntime* runtime_;
  DiscListReader reader_;
};

// Only the list's cover files: disc and track pages have no list.
class RecordServices final : public PageServices {
 public:
  explicit RecordServices(PagesRuntime* runtime) : runtime_(runtime) {}
  SharedDiscList DiscList() override { return nullptr; }
  std::unique_ptr<DiscFields> FieldsOfListed(const ListedDisc&) override { return nullptr; }
  bool WriteCover(std::string_view bytes, std::string* file_name) override {
    return runtime_->covers().Write(bytes, file_name);
  }

 private:
  PagesRuntime* runtime_;
};

HRESULT GenerateRecordPage(const PageAddress& address, FileTemplates* templates,
                           PagesRuntime* runtime, std::string* page, bool read_only) {
  Ref<ICatalogueRepair> repair;
  HRESULT hr = CRekkaDatabase::NewInstance(IID_ICatalogueRepair, repair.PutVoid());
  if (FAILED(hr)) return INET_E_DATA_NOT_AVAILABLE;
  Ref<ICatalogue> db;
  hr = repair->QueryInterface(IID_ICatalogue, db.PutVoid());
  if (FAILED(hr)) return INET_E_DATA_NOT_AVAILABLE;
  std::u16string path = vantrel::text::Utf8ToUtf16(address.path);
  hr = read_only ? repair->OpenReadOnly(path.c_str()) : db->Open(path.c_str(), 0);
  if (FAILED(hr)) return INET_E_DATA_NOT_AVAILABLE;
  // One lock for the record and its cover: the file is opened once more, not
  // once per access.
  hr = db->Lock();
  if (FAILED(hr)) {
    db->Close();
    return INET_E_DATA_NOT_AVAILABLE;
  }
  Ref<ICatalogueRecord> record;
  hr = db->OpenRecord(kRecordKindDisc, address.disc_id, 0, record.Put());
  if (SUCCEEDED(hr)) {
    RecordFields fields(record.Get(), address.disc_id);
    RecordServices services(runtime);
    TemplateExpander expander(templates, &services, address.path);
    expander.set_disc(&fields);
    bool track = address.kind == PageKind::kTrack;
    expander.set_track(track ? address.track : -1);
    *page = expander.Expand(track ? "track" : "disc", true);
  }
  record.Reset();
  // The outermost Unlock rewrites "root"; a disk that fails it gets no page.
  const HRESULT unlocked = db->Unlock();
  db->Close();
  return SUCCEEDED(hr) && SUCCEEDED(unlocked) ? S_OK : INET_E_DATA_NOT_AVAILABLE;
}

HRESULT GenerateListPage(const PageAddress& address, FileTemplates* templates,
                         PagesRuntime* runtime, std::string* page, bool read_only) {
  LockedCatalogue catalogue;
  if (FAILED(catalogue.Lock(address.path, read_only))) return INET_E_DATA_NOT_AVAILABLE;
  CatalogueServices services(address.path, catalogue.file(), runtime, read_only);
  TemplateExpander expander(templates, &services, address.path);
  expander.set_filter(address.filter);
  *page = expander.Expand(address.filter == kFilterAll ? "allist" : "query", true);
  services.StoreDerivedStreams();
  return S_OK;
}

}  // namespace

HRESULT GeneratePage(const PageAddress& address, const std::string& template_dir,
                     PagesRuntime* runtime, std::string* page, bool read_only) {
  page->clear();
  FileTemplates templates(template_dir, &runtime->templates());
  bool record_page = address.kind == PageKind::kDisc || address.kind == PageKind::kTrack;
  HRESULT hr = record_page ? GenerateRecordPage(address, &templates, runtime, page, read_only)
                           : GenerateListPage(address, &templates, runtime, page, read_only);
  if (FAILED(hr)) page->clear();
  return hr;
}

}  // namespace rekka::pages
