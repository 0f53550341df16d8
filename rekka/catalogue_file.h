// One open catalogue file: the compound file, its stream "root" and storage
// "cd_data", and every operation on the stored forms. CRekkaDatabase holds
// one while it is locked; nothing here knows about locking or interfaces.
//
// Result codes: the storage layer's codes pass through; damage in a bucket
// is E_UNEXPECTED (E_FAIL when only listing keys), damage in "root" or
// "global" E_FAIL, a record that is not stored E_FAIL.
//
// Changes of disc records and the global record inside one access share the
// journal of bucket_journal.h: each appends an entry and is kept in memory
// (a bucket's as its changed records, see pending_bucket.h); Flush()
// (called at the end of the outermost lock, or when the journal or those
// records grow past a bound) makes the new contents, writes them to the
// journal, makes it durable, overwrites the targets and drops the journal. After a crash or a
// power cut at any point every disc is all old or all new, and Open()
// completes or replays the interrupted batch.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/hresult.h"
#include "platform/storage/compound_file.h"
#include "rekka/bucket_form.h"
#include "rekka/field_list.h"
#include "rekka/pending_bucket.h"

namespace rekka {

struct JournalContents;

class CatalogueFile {
 public:
  // Creates a new catalogue at `path` (failing when a file exists there):
  // "root" with time stamp 1, an empty "global", empty storages "cd_data"
  // and "win_cd_data". The file is closed again; a failure leaves the
  // partly written file on disk.
  static HRESULT CreateNew(const std::string& path,
                           const vantrel::storage::OpenOptions& options = {});

  // Opens the file exclusively, checks "root" and opens "cd_data". E_FAIL
  // for a root stream of another magic or version. *stamp_missing tells that
  // the time stamp could not be read (0 is assumed). With `recover` false an
  // interrupted rewrite is left as it is (for inspection that must not
  // change the file); journal_pending() then tells whether there is one.
  static HRESULT Open(const std::string& path, const vantrel::storage::OpenOptions& options,
                      std::unique_ptr<CatalogueFile>* out, bool* stamp_missing,
                      bool recover = true);
  bool journal_pending() const { return journal_pending_; }
  vantrel::storage::Storage* records() const { return cd_data_.get(); }

  uint32_t time_stamp() const { return time_stamp_; }
  // Rewrites the 12 bytes of "root" with the current time stamp.
  HRESULT WriteRoot();
  // Makes what this access wrote durable (fsync) when it wrote a record or an
  // attachment; an access that only read costs nothing. Called at the end of
  // the outermost lock, so a disc saved then survives a power cut.
  HRESULT MakeDurable();
  // Writes the changes kept since the last flush: their contents into the
  // journal, fsync, the targets, "root", fsync, the journal goes. A batch
  // whose journal would make up a quarter of the file or more is written
  // with Rewrite() instead, which leaves no journal's space behind.
  HRESULT Flush();
  // Flush() with top-level streams derived from the records (lookup
  // tables): they go into the compact copy when the batch is written as a
  // new file (*written true), else the caller writes them afterwards.
  HRESULT FlushWithDerived(const std::vector<std::pair<std::u16string, const std::string*>>& derived,
                           bool* written);
  // Writes the whole catalogue as it now is (kept changes included, no
  // journal) as a compact new file and renames it over this one (see
  // catalogue_compactor.h); this object then refers to the new file.
  // *bytes (may be null) gets its size. On failure the file is as before.
  HRESULT Rewrite(uint64_t* bytes,
                  const std::vector<std::pair<std::u16string, const std::string*>>& derived = {});
  // Whether this open changed the file in place (a batch through the
  // journal, attachments, a completed journal), so that it may have left
  // free space behind.
  bool changed_in_place() const { return changed_in_place_; }
  // Disc saves and deletes since the file was opened.
  uint32_t discs_changed() const { return discs_changed_; }
  // Whether changes wait for Flush().
  bool has_pending() const { return !pending_.empty() || !staged_.empty(); }

  // What the next open makes of a journal left in the file (for inspection
  // that must not change the file): the content each target will hold. An
  // uncommitted journal's records are replayed onto the stored buckets here,
  // in memory. S_FALSE when there is no journal (or one the next open drops).
  struct PendingTarget {
    std::string content;
    bool cut = false;
  };
  HRESULT ReadPendingJournal(bool* committed, std::map<uint32_t, PendingTarget>* targets);

  HRESULT ReadGlobal(FieldList* fields);
  HRESULT WriteGlobal(const FieldList& fields);

  // S_OK, E_FAIL when the disc is not stored, E_UNEXPECTED for damage.
  // Reads the bucket once for a lookup and the save that follows it.
  HRESULT FindDisc(uint32_t key, FieldList* fields);
  // Stores the record as the last of its bucket, replacing older copies;
  // adds 1 to the time stamp.
  HRESULT SaveDisc(uint32_t key, const FieldList& fields);
  // Removes every copy of the key; S_FALSE when the bucket is missing or
  // empty, else adds 1 to the time stamp.
  HRESULT DeleteDisc(uint32_t key);
  // Every directory entry of every bucket, in storage order.
  HRESULT ListKeys(std::vector<uint32_t>* keys);
  // Calls visit(bucket name, bucket bytes) for every bucket stream; the
  // bytes live until the next call. The first failing result ends the walk.
  HRESULT VisitBuckets(
      const std::function<HRESULT(const std::u16string&, std::string_view)>& visit);
  // The same walk over the buckets as this access sees them, kept changes
  // included, without writing them first.
  HRESULT VisitBucketsAsSeen(const std::function<HRESULT(std::string_view)>& visit);

  HRESULT PutAttachment(uint32_t key, std::u16string_view name, const void* data,
                        uint32_t count);
  // E_UNEXPECTED for an empty attachment; E_FAIL for a short read.
  // data may be null (size only).
  HRESULT GetAttachment(uint32_t key, std::u16string_view name, std::string* data,
                        uint64_t* size);
  HRESULT DeleteAttachment(uint32_t key, std::u16string_view name);

  vantrel::storage::Storage* root() const { return root_.get(); }

  // Bytes of a whole stream.
  static HRESULT ReadAll(vantrel::storage::Stream* stream, std::string* bytes);

  // Notes left by Open() about a journal it found ("" when none).
  const std::string& recovery_note() const { return recovery_note_; }

 private:
  CatalogueFile(std::string path, const vantrel::storage::OpenOptions& options,
                vantrel::storage::StoragePtr root, vantrel::storage::StoragePtr cd_data,
                uint32_t time_stamp)
      : path_(std::move(path)), options_(options), root_(std::move(root)),
        cd_data_(std::move(cd_data)), time_stamp_(time_stamp) {}

  bool WorthRewriting() const;
  HRESULT FlushThroughJournal();

  HRESULT RecoverJournal();
  // The bucket's content as this access sees it (kept changes first);
  // *exists false when there is no such bucket.
  HRESULT BucketBytes(uint32_t index, std::string_view* bytes, bool* exists);
  HRESULT StageDisc(uint32_t key, const std::string_view* form, bool* nothing_to_delete);
  // The bucket as the batch keeps it while it changes it; *fresh when it
  // was made by this call.
  HRESULT StagedBucket(uint32_t index, PendingBucket** bucket, bool* fresh);
  // The staged buckets' contents made and kept in pending_.
  void SealStaged();
  void DropStaged();
  // Keeps a change in memory and appends its journal entry.
  HRESULT Stage(uint32_t target, std::string content, bool cut, uint32_t type, std::string_view payload);
  HRESULT AppendRecordEntry(uint32_t type, std::string_view payload);
  // Writes the batch once its journal or the memory it holds passes the bound.
  HRESULT FlushWhenFull();
  HRESULT StartJournal();
  HRESULT AppendJournal(std::string_view entry);
  HRESULT WriteTarget(uint32_t target, bool cut, std::string_view content);
  HRESULT ReplayRecords(const JournalContents& journal, size_t* replayed);

  std::string path_;
  vantrel::storage::OpenOptions options_;
  vantrel::storage::StoragePtr root_;
  vantrel::storage::StoragePtr cd_data_;
  uint32_t time_stamp_;
  // The stamp `root` holds, when known: an access that changed nothing
  // writes nothing.
  std::optional<uint32_t> stored_stamp_;
  std::string recovery_note_;
  bool journal_pending_ = false;
  bool wrote_records_ = false;  // since the file was opened
  bool changed_in_place_ = false;
  uint32_t discs_changed_ = 0;
  std::map<uint32_t, PendingTarget> pending_;  // kept changes by target
  // Buckets the saves and deletes are changing, their contents not made yet
  // (a bucket is in staged_ or pending_, not both).
  std::map<uint32_t, PendingBucket> staged_;
  size_t staged_bytes_ = 0;  // held by the changes in staged_
  vantrel::storage::StreamPtr journal_;        // while changes are kept
  uint64_t journal_end_ = 0, journal_capacity_ = 0;
  uint32_t batch_ = 0;  // number of the journal's batch
  bool replaying_ = false;  // staging what a journal holds: nothing is appended
  // The last bucket read from the file, for the save after a lookup.
  uint32_t read_index_ = 0xFFFFFFFFu;
  bool read_exists_ = false;
  std::string scratch_;  // the bucket last read
  // Its records by id, made at the second lookup into it.
  std::optional<BucketLookup> read_lookup_;
  bool read_looked_up_ = false;
  std::string scan_;     // bucket bytes of a walk over the storage
};

// Journal target of the global record (bucket targets are 0..4095).
inline constexpr uint32_t kJournalTargetGlobal = 0x1000;

std::u16string AttachmentName(std::u16string_view name, uint32_t key);

}  // namespace rekka
