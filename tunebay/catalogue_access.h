// The player's access to its catalogue: the settings record (the global
// record, values named "section\key") and one record per disc (keyed by the
// disc id), read and written as typed values with defaults.
//
// Records are opened on first use and held until the next write-back, which
// the program runs when it becomes idle; at most four disc records can be
// touched between two write-backs. A record that cannot be opened (or a fifth
// disc record) shows one fatal message and throws CFatalException, which ends
// the program in order; after that first message every failure is silent and
// reads yield their defaults.
//
// A catalogue that cannot be written is not the end: at start the player may
// play on with it read-only, and a write-back that fails says why and offers
// to save again or as another file. Either way the catalogue is then
// read-only and the records are held in memory, read back as changed, until
// the player ends or they are saved; a settings record that cannot be read
// then gives its defaults instead of the fatal message.
//
// One object per program, used on the user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "include/catalogue.h"
#include "include/plugin.h"
#include "platform/com/ref.h"
#include "tunebay/import_v20.h"

namespace tunebay {

// Flags of Open.
inline constexpr int kOpenBrowseOnFailure = 1;
inline constexpr int kOpenSilent = 2;
inline constexpr int kOpenCreateIfMissing = 4;

inline constexpr int kRecordCacheSize = 4;

// "Volume Control\\ExternalVolumeApp" when none is set: the desktop's mixer.
inline constexpr const char* kDefaultExternalVolumeApp = "pavucontrol";

class CatalogueAccess {
 public:
  // Makes a database object; the default creates CLSID_RekkaDatabase through
  // CoCreateInstance.
  using DatabaseFactory = std::function<HRESULT(vantrel::com::Ref<ICatalogue>*)>;

  // program_dir: the folder searched for "default.rkc" (with its trailing
  // slash); empty means the folder of the running program.
  explicit CatalogueAccess(DatabaseFactory factory = {}, std::string program_dir = {});
  ~CatalogueAccess();
  CatalogueAccess(const CatalogueAccess&) = delete;
  CatalogueAccess& operator=(const CatalogueAccess&) = delete;

  // path: empty for the registered default, else "default.rkc" beside the
  // program. Shows the messages of a failure unless kOpenSilent.
  bool Open(const std::string& path, int flags);
  // Writes back, closes and releases the database, forgets the path.
  void Close();
  // Saves and releases every open record, inside one write-back. When a
  // record cannot be stored (or the write-back does not reach the disk) it
  // says why and offers to save again or as another file; the changes are
  // kept either way. Read-only, it only holds the records in memory.
  void WriteBack();
  bool HasOpenRecords() const;
  // Called whenever a record is opened while none was open: the program
  // schedules its idle write-back from here.
  void SetRecordsOpenedHook(std::function<void()> hook) { records_opened_ = std::move(hook); }

  bool is_open() const { return static_cast<bool>(database_); }
  const std::string& path() const { return path_; }
  ICatalogue* database() const { return database_.Get(); }
  bool fatal_shown() const { return fatal_shown_; }
  // Nothing is written: changes stay in memory.
  bool read_only() const { return read_only_; }
  // Records held in memory since the catalogue became read-only (or whose
  // changes could not be stored).
  int unsaved_records() const { return static_cast<int>(unsaved_.size()); }
  int cached_records() const { return cache_count_; }

  // Settings record.
  std::optional<int> FindInt(const std::string& section, const std::string& key);
  std::optional<std::string> FindString(const std::string& section, const std::string& key);
  int GetInt(const std::string& section, const std::string& key, int fallback);
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& fallback);
  void SetInt(const std::string& section, const std::string& key, int value);
  void SetString(const std::string& section, const std::string& key, const std::string& value);
  // Number of values read into out (at most capacity); 0 for a missing or
  // malformed list.
  int GetIntList(const std::string& section, const std::string& key, int capacity, int* out);
  // E_INVALIDARG (nothing written) for a count or value outside 0..222.
  HRESULT SetIntList(const std::string& section, const std::string& key, int count,
                     const int* values);

  // Disc records. Reading a field of a disc without a record creates it.
  int GetDiscInt(uint32_t disc_id, const std::string& field, int fallback);
  std::string GetDiscString(uint32_t disc_id, const std::string& field, const std::string& fallback);
  void SetDiscInt(uint32_t disc_id, const std::string& field, int value);
  void SetDiscString(uint32_t disc_id, const std::string& field, const std::string& value);
  int GetDiscIntList(uint32_t disc_id, const std::string& field, int capacity, int* out);
  HRESULT SetDiscIntList(uint32_t disc_id, const std::string& field, int count, const int* values);
  // A named byte block of a disc record ("cover"); empty when it has none.
  std::string GetDiscBinary(uint32_t disc_id, const std::string& name);

  // Every distinct value of one disc-record field, integers in decimal, in
  // the catalogue's order; discs without the field add nothing.
  std::vector<std::string> ListValues(const std::string& field);

  // Imports a version 2.0 installation into the open catalogue through the
  // import plug-in (path empty: its default file). progress may be null.
  // kFailed after "Cannot load import module." or "Import failed." (or
  // without an open catalogue).
  Version20Import ImportVersion20(const std::string& path, IPluginSite* progress);

 private:
  // A record as the player reads and changes it between two write-backs.
  // The write-back stores only the values put here, over the record as the
  // file holds it then, so that other programs' changes meanwhile stay.
  struct CachedRecord {
    uint32_t disc_id = 0;
    uint32_t kind = kRecordKindDisc;
    vantrel::com::Ref<ICatalogueRecord> record;
    std::vector<std::string> changed;  // names put since it was opened
    bool created = false;              // the file had no such record
    void NoteChanged(const std::string& name);
  };

  HRESULT TryOpen(const std::string& path, int flags);
  bool OfferBrowse(const std::string& path, HRESULT why, int flags);
  // At start: the file can be read but not written.
  bool OfferReadOnly(const std::string& path, HRESULT why, int flags);
  // A database attached to path, for reading only or read-write.
  HRESULT Attach(const std::string& path, bool read_only, vantrel::com::Ref<ICatalogue>* out);
  // For reading only; a file that cannot even be opened so (the server
  // opens files for writing) is read from a private copy.
  HRESULT AttachForReading(const std::string& path, vantrel::com::Ref<ICatalogue>* out);
  void RemoveReadingCopy();
  // Moves the open records to unsaved_ and stores everything there in one
  // Lock; all stay in unsaved_ when that fails. `failed` gets the first
  // record that could not be stored.
  HRESULT StoreUnsaved(std::string* failed);
  void MoveOpenRecordsToUnsaved();
  // A write-back failed: why, and the offers to save again or elsewhere;
  // else read-only from now on.
  void SaveFailed(HRESULT why, const std::string& what);
  HRESULT SaveElsewhere(const std::string& target);
  CachedRecord* FindUnsaved(uint32_t kind, uint32_t disc_id);
  std::string ResolvePath(const std::string& path) const;
  // nullptr once the fatal message has been shown; throws CFatalException
  // the first time a record cannot be had.
  ICatalogueRecord* SettingsRecord();
  ICatalogueRecord* DiscRecord(uint32_t disc_id);
  // Shows the fatal message and throws, unless it was shown before.
  void RecordFailed(const std::string& what);
  // Inside the write-back's Lock: reads the record again and saves it with
  // the changed values of `cached`. S_FALSE when there is nothing to store.
  HRESULT StoreChanges(uint32_t kind, const CachedRecord& cached);
  // The cache entry of a disc record for putting a value; null after the
  // fatal message. May throw CFatalException.
  CachedRecord* DiscEntry(uint32_t disc_id);
  CachedRecord* SettingsEntry();
  // Puts a value into a cached record and remembers its name for the
  // write-back; does nothing without a record. Frees the value.
  void Put(CachedRecord* entry, const std::string& name, VARIANT value);
  void NoteRecordOpened();

  DatabaseFactory factory_;
  std::string program_dir_;
  vantrel::com::Ref<ICatalogue> database_;
  std::string path_;
  CachedRecord settings_;
  CachedRecord cache_[kRecordCacheSize];
  int cache_count_ = 0;
  bool fatal_shown_ = false;
  bool read_only_ = false;
  bool offering_ = false;  // inside SaveFailed
  std::list<CachedRecord> unsaved_;
  std::string reading_copy_;  // the private copy's folder, if any
  std::function<void()> records_opened_;
};

// "section\key", the value name of a setting.
std::string SettingName(const std::string& section, const std::string& key);

// Folder of the running program with its trailing slash.
std::string ProgramFolder();
// The user's own catalogue folder ($XDG_DATA_HOME/vantrel/, by default
// ~/.local/share/vantrel/), where the default catalogue lives when the
// program's folder cannot be written; empty without a home.
std::string UserCatalogueFolder();

}  // namespace tunebay
