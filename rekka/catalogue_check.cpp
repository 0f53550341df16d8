#include "rekka/catalogue_check.h"

#include <cstdio>
#include <map>
#include <set>

#include "platform/text/utf.h"
#include "rekka/bucket_form.h"
#include "rekka/bucket_journal.h"
#include "rekka/byte_io.h"
#include "rekka/disc_listing.h"
#include "rekka/lookup_form.h"
#include "rekka/record_form.h"

namespace rekka {

namespace {

using vantrel::storage::ElementInfo;
using vantrel::storage::StreamPtr;
using PendingTargets = std::map<uint32_t, CatalogueFile::PendingTarget>;

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

std::string ResultText(HRESULT hr) {
  const char* text = "error";
  switch (hr) {
    case STG_E_DOCFILECORRUPT: text = "the compound file is damaged"; break;
    case STG_E_FILENOTFOUND: text = "no such element"; break;
    case STG_E_READFAULT: text = "read error"; break;
    case E_FAIL: text = "cannot be read"; break;
    default: break;
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  return std::string(text) + " (" + code + ")";
}

std::string Utf8(const std::u16string& s) { return vantrel::text::Utf16ToUtf8(s); }

// The walk's state: what was found, and the ids already handed out.
struct Walk {
  CheckDepth depth;
  CheckFindings* f;
  const ReadableParts* parts;
  std::set<uint32_t> seen;
};

// A bucket's header, directory and (at record depth) records.
void CheckBucket(const std::u16string& name, std::string_view bytes, Walk* w) {
  CheckFindings* f = w->f;
  std::string label = "bucket " + Utf8(name);
  std::vector<DirectoryEntry> entries;
  size_t offset = 0;
  CodecStatus s = DecodeBucketDirectory(bytes, &entries, &offset);
  if (!Ok(s)) {
    f->damage.push_back(label + ": header or directory " + Describe(s));
    ++f->buckets_lost;
    return;
  }
  ByteReader r(bytes.substr(offset));
  std::set<uint32_t> in_bucket;
  for (size_t i = 0; i < entries.size(); ++i) {
    const DirectoryEntry& e = entries[i];
    std::string which = label + ": record " + std::to_string(i) + " (" + Hex(e.id) + ")";
    if (!e.IsPlain()) f->damage.push_back(which + ": directory entry not (id, 1, 0, 0)");
    if (BucketName(e.id) != name) f->damage.push_back(which + ": id of another bucket");
    if (!in_bucket.insert(e.id).second) f->notes.push_back(which + ": stored twice (the first is used)");
    if (w->depth == CheckDepth::kStructure) {
      ++f->discs;
      continue;
    }
    const char* start = r.position();
    s = SkipRecord(&r);
    if (!Ok(s)) {
      f->damage.push_back(which + ": record form " + Describe(s));
      f->discs_lost += entries.size() - i;
      return;
    }
    ++f->discs;
    if (w->parts->disc && w->seen.insert(e.id).second) {
      w->parts->disc(e.id, std::string_view(start, static_cast<size_t>(r.position() - start)));
    }
  }
}

// Only the header and the directory of a bucket stream, not its records.
HRESULT ReadBucketHead(vantrel::storage::Stream* stream, uint64_t size, std::string* bytes) {
  bytes->assign(kBucketHeadSize, '\0');
  uint32_t got = 0;
  HRESULT hr = stream->Read(bytes->data(), kBucketHeadSize, &got);
  if (FAILED(hr)) return hr;
  bytes->resize(got);
  uint32_t count = 0;
  if (!Ok(DecodeBucketHead(*bytes, &count))) return S_OK;  // the decode says why
  const uint64_t directory = uint64_t{count} * kDirectoryEntrySize;
  if (directory > size - kBucketHeadSize) return S_OK;  // short directory
  bytes->resize(kBucketHeadSize + directory);
  hr = stream->Read(bytes->data() + kBucketHeadSize, static_cast<uint32_t>(directory), &got);
  if (FAILED(hr)) return hr;
  bytes->resize(kBucketHeadSize + got);
  return S_OK;
}

// The writes a pending journal will make at the next open, by target (a
// batch that was cut off is replayed as the open will); empty when there is
// none. Notes what the next open will do.
PendingTargets PendingWrites(CatalogueFile* file, CheckFindings* f) {
  PendingTargets pending;
  bool committed = false;
  HRESULT hr = file->ReadPendingJournal(&committed, &pending);
  if (FAILED(hr) || hr == S_FALSE || pending.empty()) {
    pending.clear();
    f->notes.push_back("an interrupted write is pending, incomplete: the next open drops it");
    return pending;
  }
  for (const auto& [target, w] : pending) {
    std::string what = target == kJournalTargetGlobal ? std::string("the global record")
                                                      : "bucket " + Utf8(BucketNameOfIndex(target));
    f->notes.push_back("a repair is pending: the next open completes the write of " + what +
                       " (checked as it will be)");
  }
  return pending;
}

// 0x7A0 for the bucket "7A0-"; no bucket index for another name.
uint32_t BucketIndexOfName(const std::u16string& name) {
  uint32_t index = 0;
  for (size_t i = 0; i < 3 && i < name.size(); ++i) {
    const char16_t ch = name[i];
    const int digit = ch >= u'0' && ch <= u'9' ? ch - u'0' : ch >= u'A' && ch <= u'F' ? ch - u'A' + 10 : -1;
    if (digit < 0) return 0xFFFFFFFFu;
    index = index * 16 + static_cast<uint32_t>(digit);
  }
  return index;
}

// A stream's bytes after the journal's write over them.
std::string WithPendingWrite(std::string bytes, const CatalogueFile::PendingTarget& w) {
  if (w.cut || bytes.size() <= w.content.size()) return std::string(w.content);
  bytes.replace(0, w.content.size(), w.content);
  return bytes;
}

void CheckGlobal(CatalogueFile* file, PendingTargets* pending, Walk* w) {
  std::string bytes;
  auto write = pending->find(kJournalTargetGlobal);
  StreamPtr stream;
  HRESULT hr = file->root()->OpenStream(u"global", &stream);
  if (SUCCEEDED(hr)) hr = CatalogueFile::ReadAll(stream.get(), &bytes);
  if (write != pending->end()) {
    bytes = WithPendingWrite(SUCCEEDED(hr) ? std::move(bytes) : std::string(), write->second);
    pending->erase(write);
    hr = S_OK;
  }
  if (FAILED(hr)) {
    w->f->damage.push_back("global record: " + ResultText(hr));
    return;
  }
  ByteReader r(bytes);
  FieldList global;
  if (!Ok(DecodeRecord(&r, &global))) {
    w->f->damage.push_back("global record: record form damaged");
    return;
  }
  if (w->parts->global) w->parts->global(std::string_view(bytes.data(), static_cast<size_t>(r.position() - bytes.data())));
}

// Opens a stream of "cd_data" and reads what the depth asks for: at
// structure depth only a bucket's head and directory (opening checks the
// whole sector chain), else everything.
HRESULT ReadRecordStream(CatalogueFile* file, const ElementInfo& e, bool bucket, Walk* w,
                         std::string* bytes) {
  bytes->clear();
  StreamPtr stream;
  HRESULT hr = file->records()->OpenStream(e.name, &stream);
  if (FAILED(hr)) return hr;
  if (w->depth == CheckDepth::kStructure) {
    return bucket ? ReadBucketHead(stream.get(), e.size, bytes) : S_OK;
  }
  hr = CatalogueFile::ReadAll(stream.get(), bytes);
  if (SUCCEEDED(hr) && bytes->size() != e.size) hr = E_FAIL;
  return hr;
}

void CheckRecordStreams(CatalogueFile* file, PendingTargets* pending, Walk* w, bool* stopped) {
  CheckFindings* f = w->f;
  std::vector<ElementInfo> elements;
  HRESULT hr = file->records()->EnumerateReadable(&elements);
  if (FAILED(hr)) f->damage.push_back("cd_data: " + ResultText(hr));
  if (hr == S_FALSE) f->damage.push_back("cd_data: damaged directory entries, the elements below them are lost");
  std::string bytes;
  for (size_t i = 0; i < elements.size(); ++i) {
    const ElementInfo& e = elements[i];
    if (w->parts->progress && !w->parts->progress(i, elements.size())) {
      if (stopped) *stopped = true;
      return;
    }
    const std::string name = Utf8(e.name);
    if (e.type != ElementInfo::Type::Stream) {
      f->notes.push_back("cd_data/" + name + ": a storage (not used)");
      continue;
    }
    const bool bucket = IsBucketName(e.name);
    hr = ReadRecordStream(file, e, bucket, w, &bytes);
    auto write = bucket ? pending->find(BucketIndexOfName(e.name)) : pending->end();
    if (write != pending->end()) {
      bytes = WithPendingWrite(SUCCEEDED(hr) ? std::move(bytes) : std::string(), write->second);
      pending->erase(write);
    } else if (FAILED(hr)) {
      f->damage.push_back("cd_data/" + name + ": unreadable: " + ResultText(hr));
      ++(bucket ? f->buckets_lost : f->attachments_lost);
      continue;
    }
    if (bucket) {
      ++f->buckets;
      CheckBucket(e.name, bytes, w);
    } else {
      ++f->attachments;
      if (w->depth == CheckDepth::kRecords && w->parts->attachment) w->parts->attachment(e.name, bytes);
    }
  }
  // Buckets the pending write creates.
  for (const auto& [target, write] : *pending) {
    ++f->buckets;
    CheckBucket(BucketNameOfIndex(target), WithPendingWrite({}, write), w);
  }
}

// The caches in the top level: a stale one is only a note, a current one
// that does not decode is damage.
void CheckCaches(CatalogueFile* file, Walk* w) {
  CheckFindings* f = w->f;
  std::vector<ElementInfo> top;
  HRESULT hr = file->root()->EnumerateReadable(&top);
  if (FAILED(hr)) f->damage.push_back("top level: " + ResultText(hr));
  if (hr == S_FALSE) f->damage.push_back("top level: damaged directory entries, the elements below them are lost");
  for (const auto& e : top) {
    std::string name = Utf8(e.name);
    const bool list = e.name == kDiscListStream;
    if ((!list && name.rfind("lookup_", 0) != 0) || e.type != ElementInfo::Type::Stream) continue;
    if (!list) ++f->lookups;
    StreamPtr stream;
    std::string bytes;
    hr = file->root()->OpenStream(e.name, &stream);
    if (FAILED(hr)) {
      f->damage.push_back(name + ": unreadable: " + ResultText(hr));
      continue;
    }
    uint32_t stamp = 0;
    if (w->depth == CheckDepth::kStructure) {
      uint32_t got = 0;
      if (FAILED(stream->Read(&stamp, 4, &got)) || got != 4) stamp = ~file->time_stamp();
      if (stamp != file->time_stamp()) f->notes.push_back(name + ": stale, rebuilt at its next use");
      continue;
    }
    hr = CatalogueFile::ReadAll(stream.get(), &bytes);
    std::vector<LookupGroupView> groups;
    CodecStatus s = CodecStatus::kTruncated;
    if (SUCCEEDED(hr) && list) {
      DiscListTimeStamp(bytes, &stamp);
      s = VisitDiscList(bytes, [](const ListedDisc&) {});
    } else if (SUCCEEDED(hr)) {
      s = DecodeLookupTable(bytes, &stamp, &groups);
    }
    bool current = bytes.size() >= 4 && stamp == file->time_stamp();
    if (!Ok(s) && current) {
      f->damage.push_back(name + (list ? ": current list " : ": current table ") + Describe(s));
    } else if (!current) {
      f->notes.push_back(name + ": stale, rebuilt at its next use");
    }
  }
}

}  // namespace

void CheckCatalogue(CatalogueFile* file, bool stamp_missing, CheckDepth depth, CheckFindings* f,
                    const ReadableParts& parts, bool* stopped) {
  if (stopped) *stopped = false;
  Walk w{depth, f, &parts, {}};
  if (stamp_missing) f->damage.push_back("root: time stamp missing");
  PendingTargets pending;
  if (file->journal_pending()) pending = PendingWrites(file, f);
  CheckGlobal(file, &pending, &w);
  CheckRecordStreams(file, &pending, &w, stopped);
  if (stopped && *stopped) return;
  CheckCaches(file, &w);
}

}  // namespace rekka
