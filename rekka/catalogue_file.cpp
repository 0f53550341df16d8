#include "rekka/catalogue_file.h"

#include <algorithm>
#include <cstdio>

#include "rekka/bucket_form.h"
#include "rekka/bucket_journal.h"
#include "rekka/byte_io.h"
#include "rekka/record_form.h"
#include "rekka/root_form.h"

namespace rekka {

using vantrel::storage::ElementInfo;
using vantrel::storage::SeekOrigin;
using vantrel::storage::Storage;
using vantrel::storage::StoragePtr;
using vantrel::storage::Stream;
using vantrel::storage::StreamPtr;

namespace {

constexpr char16_t kRootName[] = u"root";
constexpr char16_t kGlobalName[] = u"global";
constexpr char16_t kRecordStorageName[] = u"cd_data";
constexpr char16_t kOldRecordStorageName[] = u"win_cd_data";

HRESULT WriteAllAt0(Stream* stream, std::string_view bytes) {
  HRESULT hr = stream->Seek(0, SeekOrigin::Set, nullptr);
  if (FAILED(hr)) return hr;
  uint32_t written = 0;
  hr = stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  return written == bytes.size() ? S_OK : E_FAIL;
}

HRESULT CreateStreamWith(Storage* storage, const std::u16string& name, std::string_view bytes) {
  StreamPtr stream;
  HRESULT hr = storage->CreateStream(name, &stream);
  if (FAILED(hr)) return hr;
  return WriteAllAt0(stream.get(), bytes);
}

}  // namespace

std::u16string AttachmentName(std::u16string_view name, uint32_t key) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", key);
  std::u16string full(name);
  full.append(digits, digits + 8);
  return full;
}

HRESULT CatalogueFile::ReadAll(Stream* stream, std::string* bytes) {
  bytes->clear();
  uint64_t size = 0;
  HRESULT hr = stream->Stat(&size);
  if (FAILED(hr)) return hr;
  hr = stream->Seek(0, SeekOrigin::Set, nullptr);
  if (FAILED(hr)) return hr;
  // Grow by doubling rather than trusting the stated size with one
  // allocation: a damaged file may state any size.
  size_t want = static_cast<size_t>(std::min<uint64_t>(size, 0x7FFFFFFF));
  while (bytes->size() < want) {
    size_t have = bytes->size();
    size_t chunk = std::min(want - have, std::max<size_t>(have, 64 * 1024));
    bytes->resize(have + chunk);
    uint32_t got = 0;
    hr = stream->Read(bytes->data() + have, static_cast<uint32_t>(chunk), &got);
    if (FAILED(hr)) {
      bytes->clear();
      return hr;
    }
    bytes->resize(have + got);
    if (got < chunk) break;
  }
  return S_OK;
}

HRESULT CatalogueFile::CreateNew(const std::string& path,
                                 const vantrel::storage::OpenOptions& options) {
  StoragePtr root;
  HRESULT hr = vantrel::storage::CreateCompoundFile(path, &root, options);
  if (FAILED(hr)) return hr;
  hr = CreateStreamWith(root.get(), kRootName, EncodeRoot(1));
  if (SUCCEEDED(hr)) hr = CreateStreamWith(root.get(), kGlobalName, std::string(4, '\0'));
  StoragePtr storage;
  if (SUCCEEDED(hr)) hr = root->CreateStorage(kRecordStorageName, &storage);
  if (SUCCEEDED(hr)) hr = root->CreateStorage(kOldRecordStorageName, &storage);
  if (SUCCEEDED(hr)) hr = root->Commit();
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CatalogueFile::Open(const std::string& path, const vantrel::storage::OpenOptions& options,
                            std::unique_ptr<CatalogueFile>* out, bool* stamp_missing,
                            bool recover) {
  out->reset();
  *stamp_missing = false;
  StoragePtr root;
  HRESULT hr = vantrel::storage::OpenCompoundFile(path, &root, options);
  if (FAILED(hr)) return hr;
  StreamPtr root_stream;
  hr = root->OpenStream(kRootName, &root_stream);
  if (FAILED(hr)) return hr;
  char header[kRootSize];
  uint32_t got = 0;
  hr = root_stream->Read(header, sizeof header, &got);
  if (FAILED(hr)) return E_FAIL;
  uint32_t stamp = 0;
  bool has_stamp = false;
  if (!Ok(DecodeRoot(std::string_view(header, got), &stamp, &has_stamp))) return E_FAIL;
  *stamp_missing = !has_stamp;
  StoragePtr cd_data;
  hr = root->OpenStorage(kRecordStorageName, &cd_data);
  if (FAILED(hr)) return hr;
  std::unique_ptr<CatalogueFile> file(new CatalogueFile(std::move(root), std::move(cd_data), stamp));
  if (recover) {
    hr = file->RecoverJournal();
    if (FAILED(hr)) return hr;
  } else {
    StreamPtr journal;
    file->journal_pending_ = SUCCEEDED(file->root_->OpenStream(kJournalName, &journal));
  }
  *out = std::move(file);
  return S_OK;
}

HRESULT CatalogueFile::WriteRoot() {
  StreamPtr stream;
  HRESULT hr = root_->OpenStream(kRootName, &stream);
  if (FAILED(hr)) return hr;
  return WriteAllAt0(stream.get(), EncodeRoot(time_stamp_));
}

HRESULT CatalogueFile::ReadGlobal(FieldList* fields) {
  StreamPtr stream;
  HRESULT hr = root_->OpenStream(kGlobalName, &stream);
  if (FAILED(hr)) return hr;
  std::string bytes;
  hr = ReadAll(stream.get(), &bytes);
  if (FAILED(hr)) return E_FAIL;
  ByteReader r(bytes);
  return Ok(DecodeRecord(&r, fields)) ? S_OK : E_FAIL;
}

HRESULT CatalogueFile::WriteGlobal(const FieldList& fields) {
  std::string form;
  EncodeRecord(fields, &form);
  return RewriteSafely(kJournalTargetGlobal, false, form, false);
}

HRESULT CatalogueFile::FindDisc(uint32_t key, FieldList* fields) {
  StreamPtr stream;
  HRESULT hr = cd_data_->OpenStream(BucketName(key), &stream);
  if (hr == STG_E_FILENOTFOUND) return E_FAIL;
  if (FAILED(hr)) return hr;
  hr = ReadAll(stream.get(), &scratch_);
  if (FAILED(hr)) return hr;
  std::string_view form;
  bool found = false;
  if (!Ok(FindInBucket(scratch_, key, &form, &found))) return E_UNEXPECTED;
  if (!found) return E_FAIL;
  ByteReader r(form);
  return Ok(DecodeRecord(&r, fields)) ? S_OK : E_UNEXPECTED;
}

HRESULT CatalogueFile::SaveDisc(uint32_t key, const FieldList& fields) {
  std::string form;
  EncodeRecord(fields, &form);
  StreamPtr stream;
  HRESULT hr = cd_data_->OpenStream(BucketName(key), &stream);
  bool exists = SUCCEEDED(hr);
  if (FAILED(hr) && hr != STG_E_FILENOTFOUND) return hr;
  scratch_.clear();
  if (exists) {
    hr = ReadAll(stream.get(), &scratch_);
    if (FAILED(hr)) return hr;
  }
  stream.reset();
  BucketRewrite rewrite;
  std::string_view new_form = form;
  if (!Ok(RewriteBucket(scratch_, exists, key, &new_form, &rewrite))) return E_UNEXPECTED;
  return RewriteSafely(BucketIndex(key), rewrite.cut, rewrite.content, true);
}

HRESULT CatalogueFile::DeleteDisc(uint32_t key) {
  StreamPtr stream;
  HRESULT hr = cd_data_->OpenStream(BucketName(key), &stream);
  if (hr == STG_E_FILENOTFOUND) return S_FALSE;
  if (FAILED(hr)) return hr;
  hr = ReadAll(stream.get(), &scratch_);
  if (FAILED(hr)) return hr;
  stream.reset();
  uint32_t count = 0;
  if (!Ok(DecodeBucketHead(scratch_, &count))) return E_UNEXPECTED;
  if (count == 0) return S_FALSE;
  BucketRewrite rewrite;
  if (!Ok(RewriteBucket(scratch_, true, key, nullptr, &rewrite))) return E_UNEXPECTED;
  return RewriteSafely(BucketIndex(key), rewrite.cut, rewrite.content, true);
}

HRESULT CatalogueFile::ListKeys(std::vector<uint32_t>* keys) {
  keys->clear();
  std::vector<ElementInfo> elements;
  HRESULT hr = cd_data_->Enumerate(&elements);
  if (FAILED(hr)) return hr;
  for (const ElementInfo& e : elements) {
    if (e.type != ElementInfo::Type::Stream || !IsBucketName(e.name)) continue;
    StreamPtr stream;
    hr = cd_data_->OpenStream(e.name, &stream);
    if (FAILED(hr)) return hr;
    char head[kBucketHeadSize];
    uint32_t got = 0;
    hr = stream->Read(head, sizeof head, &got);
    if (FAILED(hr)) return hr;
    uint32_t count = 0;
    if (!Ok(DecodeBucketHead(std::string_view(head, got), &count))) return E_FAIL;
    uint64_t size = 0;
    hr = stream->Stat(&size);
    if (FAILED(hr)) return hr;
    if ((size - kBucketHeadSize) / kDirectoryEntrySize < count) return E_FAIL;
    scratch_.resize(size_t{count} * kDirectoryEntrySize);
    hr = stream->Read(scratch_.data(), static_cast<uint32_t>(scratch_.size()), &got);
    if (FAILED(hr)) return hr;
    if (got != scratch_.size()) return E_FAIL;
    ByteReader r(scratch_);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t id = 0;
      r.ReadU32(&id);
      r.Skip(12);
      keys->push_back(id);
    }
  }
  return S_OK;
}

HRESULT CatalogueFile::VisitBuckets(
    const std::function<HRESULT(const std::u16string&, std::string_view)>& visit) {
  std::vector<ElementInfo> elements;
  HRESULT hr = cd_data_->Enumerate(&elements);
  if (FAILED(hr)) return hr;
  for (const ElementInfo& e : elements) {
    if (e.type != ElementInfo::Type::Stream || !IsBucketName(e.name)) continue;
    StreamPtr stream;
    hr = cd_data_->OpenStream(e.name, &stream);
    if (FAILED(hr)) return hr;
    // One read into the reused buffer, which only grows (the storage has
    // checked that the stated size fits in the file).
    uint64_t size = 0;
    hr = stream->Stat(&size);
    if (FAILED(hr)) return hr;
    const auto want = static_cast<uint32_t>(std::min<uint64_t>(size, 0x7FFFFFFF));
    if (scratch_.size() < want) scratch_.resize(want);
    uint32_t got = 0;
    hr = stream->Read(scratch_.data(), want, &got);
    if (FAILED(hr)) return hr;
    hr = visit(e.name, std::string_view(scratch_.data(), got));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CatalogueFile::PutAttachment(uint32_t key, std::u16string_view name, const void* data,
                                     uint32_t count) {
  wrote_records_ = true;
  StreamPtr stream;
  HRESULT hr = cd_data_->CreateStream(AttachmentName(name, key), &stream);
  if (FAILED(hr)) return hr;
  if (count == 0) return S_OK;
  uint32_t written = 0;
  hr = stream->Write(data, count, &written);
  return FAILED(hr) || written != count ? E_FAIL : S_OK;
}

HRESULT CatalogueFile::GetAttachment(uint32_t key, std::u16string_view name, std::string* data,
                                     uint64_t* size) {
  StreamPtr stream;
  HRESULT hr = cd_data_->OpenStream(AttachmentName(name, key), &stream);
  if (FAILED(hr)) return hr;
  hr = stream->Stat(size);
  if (FAILED(hr)) return hr;
  if (*size == 0) return E_UNEXPECTED;
  if (!data) return S_OK;
  hr = ReadAll(stream.get(), data);
  if (FAILED(hr) || data->size() != *size) return E_FAIL;
  return S_OK;
}

HRESULT CatalogueFile::DeleteAttachment(uint32_t key, std::u16string_view name) {
  wrote_records_ = true;
  return cd_data_->DestroyElement(AttachmentName(name, key));
}

HRESULT CatalogueFile::WriteTarget(uint32_t target, bool cut, std::string_view content) {
  StreamPtr stream;
  HRESULT hr;
  if (target == kJournalTargetGlobal) {
    hr = root_->OpenStream(kGlobalName, &stream);
    if (hr == STG_E_FILENOTFOUND) hr = root_->CreateStream(kGlobalName, &stream);
  } else {
    std::u16string name = BucketNameOfIndex(target);
    hr = cd_data_->OpenStream(name, &stream);
    if (hr == STG_E_FILENOTFOUND) hr = cd_data_->CreateStream(name, &stream);
  }
  if (FAILED(hr)) return hr;
  hr = WriteAllAt0(stream.get(), content);
  if (FAILED(hr)) return hr;
  return cut ? stream->SetSize(content.size()) : S_OK;
}

// The order is the whole point: journal complete, then the target, then the
// time stamp, then the journal goes. A crash before the journal is complete
// leaves the target untouched; any later crash leaves a complete journal
// that the next open applies again.
HRESULT CatalogueFile::MakeDurable() {
  if (!wrote_records_) return S_OK;
  HRESULT hr = root_->Commit();
  if (SUCCEEDED(hr)) wrote_records_ = false;
  return hr;
}

HRESULT CatalogueFile::RewriteSafely(uint32_t target, bool cut, std::string_view content,
                                     bool bumps_stamp) {
  wrote_records_ = true;
  HRESULT hr = CreateStreamWith(root_.get(), kJournalName, EncodeJournal(target, cut, content));
  if (FAILED(hr)) return hr;
  hr = WriteTarget(target, cut, content);
  if (FAILED(hr)) return hr;
  if (bumps_stamp) {
    ++time_stamp_;
    hr = WriteRoot();
    if (FAILED(hr)) return hr;
  }
  return root_->DestroyElement(kJournalName);
}

HRESULT CatalogueFile::RecoverJournal() {
  StreamPtr stream;
  HRESULT hr = root_->OpenStream(kJournalName, &stream);
  if (hr == STG_E_FILENOTFOUND) return S_OK;
  wrote_records_ = true;  // completing or dropping the journal writes
  std::string bytes;
  if (SUCCEEDED(hr)) hr = ReadAll(stream.get(), &bytes);
  stream.reset();
  JournalEntry entry;
  if (SUCCEEDED(hr) && Ok(DecodeJournal(bytes, &entry))) {
    hr = WriteTarget(entry.target, entry.cut, entry.content);
    if (FAILED(hr)) return hr;
    if (entry.target != kJournalTargetGlobal) {
      ++time_stamp_;
      hr = WriteRoot();
      if (FAILED(hr)) return hr;
    }
    char note[64];
    if (entry.target == kJournalTargetGlobal) {
      std::snprintf(note, sizeof note, "completed the write of the global record");
    } else {
      std::snprintf(note, sizeof note, "completed the write of bucket %03X-", entry.target);
    }
    recovery_note_ = note;
  } else {
    recovery_note_ = "dropped an incomplete write";
  }
  return root_->DestroyElement(kJournalName);
}

}  // namespace rekka
