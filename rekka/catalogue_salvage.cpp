#include "rekka/catalogue_salvage.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/com/bstr.h"
#include "platform/com/ref.h"
#include "platform/text/utf.h"
#include "rekka/bucket_form.h"
#include "rekka/byte_io.h"
#include "rekka/catalogue_compactor.h"
#include "rekka/field_hash.h"
#include "rekka/lookup_builder.h"
#include "rekka/record_form.h"
#include "rekka/rekka_database.h"

namespace rekka {

namespace {

uint32_t Count(size_t n) { return static_cast<uint32_t>(std::min<size_t>(n, 0xFFFFFFFFu)); }

// "cover7A0B2C09": the attachment "cover" of disc 7A0B2C09. False for a
// name of another form.
bool SplitAttachmentName(const std::u16string& stream, std::u16string* name, uint32_t* key) {
  if (stream.size() < 9) return false;
  const std::string digits = vantrel::text::Utf16ToUtf8(stream.substr(stream.size() - 8));
  if (digits.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
  *key = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
  *name = stream.substr(0, stream.size() - 8);
  return *key != 0;
}

bool DecodeForm(std::string_view form, FieldList* fields) {
  ByteReader r(form);
  return Ok(DecodeRecord(&r, fields));
}

// The new catalogue as a database object of its own writes it: its lookup
// tables made at the end of the access, compacted when it is large.
class CopyWriter {
 public:
  HRESULT Begin(const std::string& path) {
    ::unlink(path.c_str());
    CRekkaDatabase* made = nullptr;
    HRESULT hr = CRekkaDatabase::NewObject(&made);
    if (FAILED(hr)) return hr;
    db_ = vantrel::com::Ref<CRekkaDatabase>::Adopt(made);
    const std::u16string wide = vantrel::text::Utf8ToUtf16(path);
    hr = db_->Create(wide.c_str());
    if (SUCCEEDED(hr)) hr = db_->Lock();
    locked_ = SUCCEEDED(hr);
    return hr;
  }
  void Global(std::string_view form) {
    FieldList fields;
    if (DecodeForm(form, &fields)) Keep(db_->StoreRecord(kRecordKindGlobal, 0, fields));
  }
  void Disc(uint32_t id, std::string_view form) {
    FieldList fields;
    if (DecodeForm(form, &fields)) Keep(db_->StoreRecord(kRecordKindDisc, id, fields));
  }
  void Attachment(const std::u16string& stream, std::string_view bytes) {
    std::u16string name;
    uint32_t key = 0;
    if (SplitAttachmentName(stream, &name, &key)) {
      Keep(db_->PutAttachment(key, name, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
  }
  HRESULT End() {
    if (!locked_) return error_;
    locked_ = false;
    const HRESULT hr = db_->Unlock();
    db_->Close();
    return FAILED(error_) ? error_ : hr;
  }
  ~CopyWriter() {
    if (locked_) db_->Unlock();
  }

 private:
  void Keep(HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(error_)) error_ = hr;
  }
  vantrel::com::Ref<CRekkaDatabase> db_;
  bool locked_ = false;
  HRESULT error_ = S_OK;
};

}  // namespace

void FillCheckReport(const CheckFindings& f, CatalogueCheckReport* report) {
  if (!report) return;
  *report = CatalogueCheckReport{};
  report->discs = Count(f.discs);
  report->discs_lost = Count(f.discs_lost);
  report->buckets = Count(f.buckets);
  report->buckets_lost = Count(f.buckets_lost);
  report->attachments = Count(f.attachments);
  report->attachments_lost = Count(f.attachments_lost);
  report->damage_count = Count(f.damage.size());
  if (f.damage.empty()) return;
  std::string lines;
  for (const std::string& d : f.damage) lines += (lines.empty() ? "" : "\n") + d;
  report->damage = vantrel::com::BstrFromUtf8(lines);
}

void ReadableDiscIds(CatalogueFile* file, std::vector<uint32_t>* ids) {
  ids->clear();
  CheckFindings f;
  ReadableParts parts;
  parts.disc = [ids](uint32_t id, std::string_view) { ids->push_back(id); };
  CheckCatalogue(file, false, CheckDepth::kRecords, &f, parts);
}

void BuildReadableLookupTables(CatalogueFile* file, const std::vector<std::u16string>& names,
                               std::vector<std::string>* tables) {
  std::vector<LookupTableBuilder> builders;
  for (const std::u16string& name : names) builders.emplace_back(FieldHash(vantrel::text::Utf16ToUtf8(name)));
  std::string bucket;
  CheckFindings f;
  ReadableParts parts;
  // Each record as a bucket of its own, fed as a rebuild feeds buckets.
  parts.disc = [&](uint32_t id, std::string_view form) {
    bucket.clear();
    ByteWriter w(&bucket);
    w.PutU32(kBucketMagic);
    w.PutU32(1);
    w.PutU32(id);
    w.PutU32(1);
    w.PutU32(0);
    w.PutU32(0);
    w.PutBytes(form);
    AddBucketToLookups(bucket, &builders);
  };
  CheckCatalogue(file, false, CheckDepth::kRecords, &f, parts);
  tables->clear();
  for (LookupTableBuilder& b : builders) {
    tables->emplace_back();
    EncodeLookupTable(file->time_stamp(), b.groups(), &tables->back());
  }
}

HRESULT WriteRepairedCopy(CatalogueFile* file, bool stamp_missing, const std::string& target,
                          ICatalogueProgress* progress, CheckFindings* f) {
  const std::string partial = target + ".repairing";
  CopyWriter copy;
  HRESULT hr = copy.Begin(partial);
  if (FAILED(hr)) {
    ::unlink(partial.c_str());
    return hr;
  }
  ReadableParts parts;
  parts.global = [&](std::string_view form) { copy.Global(form); };
  parts.disc = [&](uint32_t id, std::string_view form) { copy.Disc(id, form); };
  parts.attachment = [&](const std::u16string& name, std::string_view bytes) { copy.Attachment(name, bytes); };
  parts.progress = [progress](size_t done, size_t total) {
    return !progress || progress->Progress(Count(done), Count(total)) == S_OK;
  };
  bool stopped = false;
  CheckCatalogue(file, stamp_missing, CheckDepth::kRecords, f, parts, &stopped);
  hr = copy.End();
  if (SUCCEEDED(hr) && stopped) hr = E_ABORT;
  if (SUCCEEDED(hr) && std::rename(partial.c_str(), target.c_str()) != 0) hr = STG_E_ACCESSDENIED;
  if (FAILED(hr)) {
    ::unlink(partial.c_str());
    return hr;
  }
  return SyncFolderOf(target);
}

}  // namespace rekka
