#include "rekka/catalogue_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "rekka/bucket_form.h"
#include "rekka/bucket_journal.h"
#include "rekka/byte_io.h"
#include "rekka/catalogue_compactor.h"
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
  std::unique_ptr<CatalogueFile> file(
      new CatalogueFile(path, options, std::move(root), std::move(cd_data), stamp));
  if (has_stamp) file->stored_stamp_ = stamp;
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
  if (stored_stamp_ == time_stamp_) return S_OK;
  StreamPtr stream;
  HRESULT hr = root_->OpenStream(kRootName, &stream);
  if (SUCCEEDED(hr)) hr = WriteAllAt0(stream.get(), EncodeRoot(time_stamp_));
  stored_stamp_.reset();
  if (SUCCEEDED(hr)) stored_stamp_ = time_stamp_;
  return hr;
}

HRESULT CatalogueFile::ReadGlobal(FieldList* fields) {
  std::string bytes;
  auto kept = pending_.find(kJournalTargetGlobal);
  if (kept != pending_.end()) {
    bytes = kept->second.content;
  } else {
    StreamPtr stream;
    HRESULT hr = root_->OpenStream(kGlobalName, &stream);
    if (FAILED(hr)) return hr;
    hr = ReadAll(stream.get(), &bytes);
    if (FAILED(hr)) return E_FAIL;
  }
  ByteReader r(bytes);
  return Ok(DecodeRecord(&r, fields)) ? S_OK : E_FAIL;
}

HRESULT CatalogueFile::WriteGlobal(const FieldList& fields) {
  std::string form;
  EncodeRecord(fields, &form);
  std::string_view payload = form;
  return Stage(kJournalTargetGlobal, form, false, kJournalGlobalRecord, payload);
}

HRESULT CatalogueFile::BucketBytes(uint32_t index, std::string_view* bytes, bool* exists) {
  auto kept = pending_.find(index);
  if (kept != pending_.end()) {
    *bytes = kept->second.content;
    *exists = true;
    return S_OK;
  }
  if (read_index_ != index) {
    read_index_ = 0xFFFFFFFFu;
    scratch_.clear();
    read_lookup_.reset();
    read_looked_up_ = false;
    StreamPtr stream;
    HRESULT hr = cd_data_->OpenStream(BucketNameOfIndex(index), &stream);
    if (FAILED(hr) && hr != STG_E_FILENOTFOUND) return hr;
    read_exists_ = SUCCEEDED(hr);
    if (read_exists_) {
      hr = ReadAll(stream.get(), &scratch_);
      if (FAILED(hr)) return hr;
    }
    read_index_ = index;
  }
  *bytes = scratch_;
  *exists = read_exists_;
  return S_OK;
}

HRESULT CatalogueFile::FindDisc(uint32_t key, FieldList* fields) {
  const uint32_t index = BucketIndex(key);
  std::string_view form;
  bool found = false;
  CodecStatus s = CodecStatus::kOk;
  auto staged = staged_.find(index);
  auto sealed = pending_.find(index);
  if (staged != staged_.end()) {
    found = staged->second.Find(key, &form);
  } else if (sealed != pending_.end()) {
    s = FindInBucket(sealed->second.content, key, &form, &found);
  } else {
    std::string_view bytes;
    bool exists = false;
    HRESULT hr = BucketBytes(index, &bytes, &exists);
    if (FAILED(hr)) return hr;
    if (!exists) return E_FAIL;
    // One lookup scans; many (an export, an import that skips the discs it
    // has) go through the bucket's records by id.
    if (!read_lookup_ && !read_looked_up_) {
      read_looked_up_ = true;
      s = FindInBucket(bytes, key, &form, &found);
    } else {
      if (!read_lookup_) read_lookup_.emplace(bytes);
      s = read_lookup_->Find(key, &form, &found);
    }
  }
  if (!Ok(s)) return E_UNEXPECTED;
  if (!found) return E_FAIL;
  ByteReader r(form);
  return Ok(DecodeRecord(&r, fields)) ? S_OK : E_UNEXPECTED;
}

HRESULT CatalogueFile::SaveDisc(uint32_t key, const FieldList& fields) {
  std::string form;
  EncodeRecord(fields, &form);
  std::string_view view = form;
  HRESULT hr = StageDisc(key, &view, nullptr);
  if (SUCCEEDED(hr)) ++discs_changed_;
  return hr;
}

HRESULT CatalogueFile::DeleteDisc(uint32_t key) {
  bool nothing = false;
  HRESULT hr = StageDisc(key, nullptr, &nothing);
  if (SUCCEEDED(hr) && !nothing) ++discs_changed_;
  return SUCCEEDED(hr) && nothing ? S_FALSE : hr;
}

// Saving (form given) or deleting (form null) one record: the change is
// journalled and kept with the bucket's other changes of the batch.
HRESULT CatalogueFile::StageDisc(uint32_t key, const std::string_view* form, bool* nothing_to_delete) {
  const uint32_t index = BucketIndex(key);
  PendingBucket* bucket = nullptr;
  bool fresh = false;
  HRESULT hr = StagedBucket(index, &bucket, &fresh);
  if (FAILED(hr)) return hr;
  if (!form && bucket->count() == 0) {
    if (fresh) staged_.erase(index);
    *nothing_to_delete = true;
    return S_OK;
  }
  std::string payload;
  ByteWriter w(&payload);
  w.PutU32(key);
  if (form) w.PutBytes(*form);
  hr = AppendRecordEntry(form ? kJournalPutRecord : kJournalDeleteRecord, payload);
  if (FAILED(hr)) {
    if (fresh) staged_.erase(index);
    return hr;
  }
  const size_t held = bucket->held_bytes();
  if (form) {
    bucket->Save(key, *form);
  } else {
    bucket->Delete(key);
  }
  staged_bytes_ = staged_bytes_ - held + bucket->held_bytes();
  pending_.erase(index);
  ++time_stamp_;
  return FlushWhenFull();
}

HRESULT CatalogueFile::StagedBucket(uint32_t index, PendingBucket** bucket, bool* fresh) {
  auto staged = staged_.find(index);
  *fresh = staged == staged_.end();
  if (!*fresh) {
    *bucket = &staged->second;
    return S_OK;
  }
  // Sealed earlier in the batch (its contents made for a walk), or as stored.
  std::string stored;
  bool exists = true, cut = false;
  auto sealed = pending_.find(index);
  if (sealed != pending_.end()) {
    stored = sealed->second.content;
    cut = sealed->second.cut;
  } else {
    std::string_view bytes;
    HRESULT hr = BucketBytes(index, &bytes, &exists);
    if (FAILED(hr)) return hr;
    read_lookup_.reset();
    stored = std::move(scratch_);
    read_index_ = 0xFFFFFFFFu;
  }
  PendingBucket made;
  if (!Ok(PendingBucket::Start(std::move(stored), exists, cut, &made))) return E_UNEXPECTED;
  *bucket = &staged_.emplace(index, std::move(made)).first->second;
  return S_OK;
}

void CatalogueFile::SealStaged() {
  for (auto& [index, bucket] : staged_) {
    PendingTarget& target = pending_[index];
    bucket.Write(&target.content);
    target.cut = bucket.cut();
    bucket = PendingBucket{};  // its memory goes before the next is made
  }
  DropStaged();
}

void CatalogueFile::DropStaged() {
  staged_.clear();
  staged_bytes_ = 0;
}

HRESULT CatalogueFile::ListKeys(std::vector<uint32_t>* keys) {
  keys->clear();
  // Walking the storage needs every kept change in it.
  HRESULT hr = Flush();
  if (FAILED(hr)) return hr;
  std::vector<ElementInfo> elements;
  hr = cd_data_->Enumerate(&elements);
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
    scan_.resize(size_t{count} * kDirectoryEntrySize);
    hr = stream->Read(scan_.data(), static_cast<uint32_t>(scan_.size()), &got);
    if (FAILED(hr)) return hr;
    if (got != scan_.size()) return E_FAIL;
    ByteReader r(scan_);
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
  HRESULT hr = Flush();
  if (FAILED(hr)) return hr;
  std::vector<ElementInfo> elements;
  hr = cd_data_->Enumerate(&elements);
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
    if (scan_.size() < want) scan_.resize(want);
    uint32_t got = 0;
    hr = stream->Read(scan_.data(), want, &got);
    if (FAILED(hr)) return hr;
    hr = visit(e.name, std::string_view(scan_.data(), got));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CatalogueFile::VisitBucketsAsSeen(const std::function<HRESULT(std::string_view)>& visit) {
  SealStaged();
  std::vector<ElementInfo> elements;
  HRESULT hr = cd_data_->Enumerate(&elements);
  if (FAILED(hr)) return hr;
  // Bucket names are three hex digits and a dash: in storage order when
  // sorted. Null for a bucket read from the file.
  std::map<std::u16string, const std::string*> buckets;
  for (const ElementInfo& e : elements) {
    if (e.type == ElementInfo::Type::Stream && IsBucketName(e.name)) buckets.emplace(e.name, nullptr);
  }
  for (const auto& [target, kept] : pending_) {
    if (target != kJournalTargetGlobal) buckets[BucketNameOfIndex(target)] = &kept.content;
  }
  for (const auto& [name, kept] : buckets) {
    if (kept) {
      hr = visit(*kept);
    } else {
      StreamPtr stream;
      hr = cd_data_->OpenStream(name, &stream);
      if (SUCCEEDED(hr)) hr = ReadAll(stream.get(), &scan_);
      if (SUCCEEDED(hr)) hr = visit(scan_);
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CatalogueFile::PutAttachment(uint32_t key, std::u16string_view name, const void* data,
                                     uint32_t count) {
  wrote_records_ = changed_in_place_ = true;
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
  wrote_records_ = changed_in_place_ = true;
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

HRESULT CatalogueFile::MakeDurable() {
  if (!wrote_records_) return S_OK;
  HRESULT hr = root_->Commit();
  if (SUCCEEDED(hr)) wrote_records_ = false;
  return hr;
}

namespace {

// A batch is written out once its journal passes this size, so that memory
// and the work redone after a crash stay bounded.
constexpr uint64_t kJournalBound = 32u << 20;
constexpr uint64_t kJournalFirstCapacity = 64u << 10;
// Below this a batch goes through the journal whatever the file's size:
// rewriting a small file costs little more, but the journal keeps its
// saves one by one.
constexpr uint64_t kRewriteFrom = 64u << 10;

}  // namespace

HRESULT CatalogueFile::StartJournal() {
  if (journal_) return S_OK;
  HRESULT hr = root_->CreateStream(kJournalName, &journal_);
  if (FAILED(hr)) return hr;
  journal_end_ = journal_capacity_ = 0;
  // A batch number of its own keeps entries of older journals, left in
  // sectors this one reuses, out of it.
  batch_ = static_cast<uint32_t>(std::random_device{}()) | 1u;
  std::string begin;
  ByteWriter w(&begin);
  w.PutU32(time_stamp_);
  w.PutU32(batch_);
  hr = AppendJournal(EncodeJournalEntry(kJournalBegin, 0, begin));
  if (FAILED(hr)) journal_.reset();
  return hr;
}

HRESULT CatalogueFile::AppendJournal(std::string_view entry) {
  HRESULT hr = S_OK;
  // The stream grows in steps, so that appending mostly overwrites zeros in
  // place instead of growing it at every entry.
  if (journal_end_ + entry.size() > journal_capacity_) {
    uint64_t capacity = std::max<uint64_t>(kJournalFirstCapacity, journal_capacity_ + journal_capacity_ / 4);
    capacity = std::max<uint64_t>(capacity, journal_end_ + entry.size());
    hr = journal_->SetSize(capacity);
    if (FAILED(hr)) return hr;
    journal_capacity_ = capacity;
  }
  hr = journal_->Seek(static_cast<int64_t>(journal_end_), SeekOrigin::Set, nullptr);
  if (FAILED(hr)) return hr;
  uint32_t written = 0;
  hr = journal_->Write(entry.data(), static_cast<uint32_t>(entry.size()), &written);
  if (FAILED(hr)) return hr;
  if (written != entry.size()) return E_FAIL;
  journal_end_ += entry.size();
  return S_OK;
}

HRESULT CatalogueFile::Stage(uint32_t target, std::string content, bool cut, uint32_t type,
                             std::string_view payload) {
  HRESULT hr = AppendRecordEntry(type, payload);
  if (FAILED(hr)) return hr;
  PendingTarget& kept = pending_[target];
  kept.content = std::move(content);
  kept.cut = cut;
  return FlushWhenFull();
}

HRESULT CatalogueFile::AppendRecordEntry(uint32_t type, std::string_view payload) {
  wrote_records_ = true;
  if (replaying_) return S_OK;
  HRESULT hr = StartJournal();
  return SUCCEEDED(hr) ? AppendJournal(EncodeJournalEntry(type, 0, payload, batch_)) : hr;
}

HRESULT CatalogueFile::FlushWhenFull() {
  if (replaying_ || (journal_end_ <= kJournalBound && staged_bytes_ <= kJournalBound)) return S_OK;
  return Flush();
}

HRESULT CatalogueFile::Flush() {
  bool written = false;
  return FlushWithDerived({}, &written);
}

HRESULT CatalogueFile::FlushWithDerived(
    const std::vector<std::pair<std::u16string, const std::string*>>& derived, bool* written) {
  *written = false;
  SealStaged();
  if (pending_.empty()) return S_OK;
  // Should the copy not be possible (a disc without room for a second
  // file), the journal may still be.
  if (WorthRewriting()) {
    HRESULT hr = Rewrite(nullptr, derived);
    *written = SUCCEEDED(hr);
    if (SUCCEEDED(hr) || pending_.empty()) return hr;
  }
  return FlushThroughJournal();
}

// The journal, once the contents are in it, against the file: a journal of
// a quarter of the file would leave that much free space once it goes.
bool CatalogueFile::WorthRewriting() const {
  uint64_t contents = 0;
  for (const auto& [target, kept] : pending_) contents += kept.content.size() + kJournalEntryOverhead;
  const uint64_t journal = journal_end_ + contents;
  std::error_code error;
  const uint64_t file = std::filesystem::file_size(path_, error);
  if (error) return false;
  return journal >= kRewriteFrom && journal * 4 >= file + contents;
}

// A crash before the rename leaves the old file with its journal, whose
// record entries the next open replays; after it, the new file is whole.
HRESULT CatalogueFile::Rewrite(uint64_t* bytes,
                               const std::vector<std::pair<std::u16string, const std::string*>>& derived) {
  // A catalogue reached through a symbolic link is replaced where it lives,
  // and the new file keeps the old one's permissions.
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path_, error);
  const std::string file = error ? path_ : real.string();
  struct stat old {};
  const bool have_mode = ::stat(file.c_str(), &old) == 0;
  const std::string copy = file + ".compacting";
  SealStaged();
  const std::string root_bytes = EncodeRoot(time_stamp_);
  std::vector<ReplacedStream> replaced{{u"", kRootName, &root_bytes}};
  for (const auto& [target, kept] : pending_) {
    if (target == kJournalTargetGlobal) {
      replaced.push_back({u"", kGlobalName, &kept.content});
    } else {
      replaced.push_back({kRecordStorageName, BucketNameOfIndex(target), &kept.content});
    }
  }
  for (const auto& [name, content] : derived) replaced.push_back({u"", name, content});
  uint64_t size = 0;
  HRESULT hr = WriteCompactCopy(root_, replaced, copy, &size);
  if (FAILED(hr)) return hr;
  // The copy is held open (and locked) before it takes the catalogue's
  // name, so an opener waiting for the old file finds the new one in use.
  StoragePtr root, cd_data;
  hr = vantrel::storage::OpenCompoundFile(copy, &root, options_);
  if (SUCCEEDED(hr)) hr = root->OpenStorage(kRecordStorageName, &cd_data);
  if (SUCCEEDED(hr) && have_mode && ::chmod(copy.c_str(), old.st_mode & 07777) != 0) hr = STG_E_ACCESSDENIED;
  if (SUCCEEDED(hr)) hr = vantrel::storage::RenameCompoundFile(root, file);
  if (FAILED(hr)) {
    ::unlink(copy.c_str());
    return hr;
  }
  journal_.reset();
  cd_data_ = std::move(cd_data);
  root_ = std::move(root);
  pending_.clear();
  read_index_ = 0xFFFFFFFFu;
  wrote_records_ = changed_in_place_ = false;
  stored_stamp_ = time_stamp_;
  if (bytes) *bytes = size;
  return S_OK;
}

// The order is the whole point: the new contents and the commit entry reach
// the journal before any target is overwritten; then the targets and the
// time stamp; then the journal goes. The storage keeps that order through
// a crash or a power cut (whatever survives is what some prefix of the
// writes made), so one sync at the end makes the batch durable. A crash
// before the commit leaves the targets untouched (and the record entries to
// replay); a later one leaves a committed journal that the next open writes
// again.
HRESULT CatalogueFile::FlushThroughJournal() {
  HRESULT hr = S_OK;
  changed_in_place_ = true;
  uint32_t contents = 0;
  for (const auto& [target, kept] : pending_) {
    hr = AppendJournal(EncodeJournalEntry(target, kept.cut ? kJournalCut : 0, kept.content, batch_));
    if (FAILED(hr)) return hr;
    ++contents;
  }
  std::string commit;
  ByteWriter w(&commit);
  w.PutU32(contents);
  w.PutU32(time_stamp_);
  hr = AppendJournal(EncodeJournalEntry(kJournalCommit, 0, commit, batch_));
  if (FAILED(hr)) return hr;
  read_index_ = 0xFFFFFFFFu;
  for (const auto& [target, kept] : pending_) {
    hr = WriteTarget(target, kept.cut, kept.content);
    if (FAILED(hr)) return hr;
  }
  hr = WriteRoot();
  if (FAILED(hr)) return hr;
  pending_.clear();
  journal_.reset();
  hr = root_->DestroyElement(kJournalName);
  if (SUCCEEDED(hr)) hr = root_->Commit();
  if (SUCCEEDED(hr)) wrote_records_ = false;
  return hr;
}

// The record entries of an uncommitted batch, applied again to the buckets
// as they are (the batch had not touched them).
HRESULT CatalogueFile::ReplayRecords(const JournalContents& journal, size_t* replayed) {
  *replayed = 0;
  replaying_ = true;
  HRESULT hr = S_OK;
  for (const JournalEntry& e : journal.entries) {
    if (e.is_content() || e.type == kJournalCommit) break;
    if (e.type == kJournalGlobalRecord) {
      hr = Stage(kJournalTargetGlobal, std::string(e.content), false, e.type, {});
    } else {
      bool nothing = false;
      hr = StageDisc(e.key, e.type == kJournalPutRecord ? &e.content : nullptr, &nothing);
    }
    if (FAILED(hr)) break;
    ++*replayed;
  }
  replaying_ = false;
  return hr;
}

HRESULT CatalogueFile::RecoverJournal() {
  StreamPtr stream;
  HRESULT hr = root_->OpenStream(kJournalName, &stream);
  if (hr == STG_E_FILENOTFOUND) return S_OK;
  wrote_records_ = changed_in_place_ = true;  // completing or dropping the journal writes
  std::string bytes;
  if (SUCCEEDED(hr)) hr = ReadAll(stream.get(), &bytes);
  JournalContents journal;
  if (SUCCEEDED(hr)) ReadJournal(bytes, &journal);
  char note[96];
  if (SUCCEEDED(hr) && !journal.Matches(time_stamp_)) {
    stream.reset();
    recovery_note_ = "dropped a journal of an earlier state";
    return root_->DestroyElement(kJournalName);
  }
  if (SUCCEEDED(hr) && journal.committed) {
    stream.reset();
    bool buckets = false;
    size_t written = 0;
    uint32_t last = 0;
    for (const JournalEntry& e : journal.entries) {
      if (!e.is_content()) continue;
      hr = WriteTarget(e.target, e.cut, e.content);
      if (FAILED(hr)) return hr;
      buckets = buckets || e.target != kJournalTargetGlobal;
      last = e.target;
      ++written;
    }
    if (buckets) {
      time_stamp_ = std::max(time_stamp_ + 1, journal.final_stamp);
      hr = WriteRoot();
      if (FAILED(hr)) return hr;
    }
    if (written == 1 && last == kJournalTargetGlobal) {
      std::snprintf(note, sizeof note, "completed the write of the global record");
    } else if (written == 1) {
      std::snprintf(note, sizeof note, "completed the write of bucket %03X-", last);
    } else {
      std::snprintf(note, sizeof note, "completed the write of %zu changed streams", written);
    }
    recovery_note_ = note;
    return root_->DestroyElement(kJournalName);
  }
  size_t replayed = 0;
  if (SUCCEEDED(hr)) hr = ReplayRecords(journal, &replayed);
  if (FAILED(hr) || replayed == 0) {
    pending_.clear();
    DropStaged();
    stream.reset();
    recovery_note_ = "dropped an incomplete write";
    return root_->DestroyElement(kJournalName);
  }
  // Carry on in the same journal: the contents go after its record entries.
  uint64_t size = 0;
  hr = stream->Stat(&size);
  if (FAILED(hr)) return hr;
  journal_ = std::move(stream);
  batch_ = journal.batch;
  journal_end_ = replayed < journal.entries.size() ? journal.entries[replayed].offset : journal.whole_bytes;
  journal_capacity_ = size;
  std::snprintf(note, sizeof note, "replayed %zu record changes of an interrupted batch", replayed);
  recovery_note_ = note;
  return Flush();
}

HRESULT CatalogueFile::ReadPendingJournal(bool* committed, std::map<uint32_t, PendingTarget>* targets) {
  targets->clear();
  *committed = false;
  StreamPtr stream;
  HRESULT hr = root_->OpenStream(kJournalName, &stream);
  if (hr == STG_E_FILENOTFOUND) return S_FALSE;
  std::string bytes;
  if (SUCCEEDED(hr)) hr = ReadAll(stream.get(), &bytes);
  if (FAILED(hr)) return hr;
  JournalContents journal;
  ReadJournal(bytes, &journal);
  if (!journal.Matches(time_stamp_)) return S_FALSE;
  *committed = journal.committed;
  if (journal.committed) {
    for (const JournalEntry& e : journal.entries) {
      if (e.is_content()) (*targets)[e.target] = {std::string(e.content), e.cut};
    }
    return S_OK;
  }
  // Replayed in memory only: nothing is journalled or written.
  const bool was_replaying = replaying_;
  auto kept = std::move(pending_);
  auto kept_staged = std::move(staged_);
  const size_t kept_bytes = staged_bytes_;
  pending_.clear();
  DropStaged();
  const uint32_t stamp = time_stamp_;
  size_t replayed = 0;
  hr = ReplayRecords(journal, &replayed);
  SealStaged();
  for (auto& [target, p] : pending_) (*targets)[target] = std::move(p);
  pending_ = std::move(kept);
  staged_ = std::move(kept_staged);
  staged_bytes_ = kept_bytes;
  time_stamp_ = stamp;
  replaying_ = was_replaying;
  read_index_ = 0xFFFFFFFFu;
  return hr;
}

}  // namespace rekka
