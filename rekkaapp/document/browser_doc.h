// CBrowserDoc: the browser's one document, an open catalogue file. It owns
// the catalogue's database object (one reference) while a catalogue is open
// and offers the operations the tree, the page view and the sheets call.
// The database object is made through the component system; the document
// never links against the catalogue server.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "include/catalogue.h"
#include "platform/com/ref.h"
#include "rekkaapp/document/busy_gate.h"
#include "rekkaapp/document/catalogue_watch.h"
#include "rekkaapp/document/deleted_discs.h"
#include "rekkaapp/document/damaged_catalogue.h"

namespace rekkaapp {

class CBrowserDoc : public QObject {
  Q_OBJECT

 public:
  using DatabaseFactory = std::function<HRESULT(vantrel::com::Ref<ICatalogue>*)>;
  // Runs a property sheet on an open record (disc id, track index or -1).
  using SheetRunner = std::function<void(ICatalogueRecord*, uint32_t disc, int track)>;

  explicit CBrowserDoc(QObject* parent = nullptr);
  CBrowserDoc(DatabaseFactory factory, QObject* parent);
  ~CBrowserDoc() override;

  // Opens (create false) or creates (true) the catalogue at path, then
  // closes the one that was open. On failure a message names the path and
  // the open catalogue stays; only a failed reopen of that same file leaves
  // the document without one.
  bool OpenDocument(const std::string& path, bool create);
  // The open catalogue is the file at path, however the path is spelt.
  bool Holds(const std::string& path) const;
  // Closes and releases the catalogue, if one is open.
  void ClearContents();

  bool is_open() const { return static_cast<bool>(database_); }
  ICatalogue* database() const { return database_.Get(); }
  const std::string& path() const { return path_; }
  // A damaged catalogue is open for reading only: every change is refused.
  bool read_only() const { return read_only_; }
  const DamageSummary& damage() const { return damage_; }
  // Writes what can be read of the open catalogue into a new one.
  HRESULT SaveRepairedCopy(const std::string& target,
                           const std::function<bool(uint32_t done, uint32_t total)>& progress,
                           DamageSummary* summary) {
    return database_ ? rekkaapp::SaveRepairedCopy(database_.Get(), target, progress, summary) : E_UNEXPECTED;
  }
  // "default" of /home/me/default.rkc: the window title's first part.
  QString FileTitle() const;

  // Deletes the disc record; on success tells the views and the tree
  // (discDeleted), on failure says "Error deleting record.". The whole
  // record is kept for UndoDelete while this catalogue stays open.
  bool DeleteDisc(uint32_t disc);
  // Puts the disc deleted last back as it was (discRestored); a message
  // says why when it cannot.
  bool UndoDelete();
  bool CanUndoDelete() const { return !deleted_.empty(); }
  // Opens the disc record and hands it to the sheet runner; nothing happens
  // when the record cannot be read.
  void ShowDiscProperties(uint32_t disc);
  void ShowTrackProperties(uint32_t disc, int track);
  // The disc sheet on a record made but not yet saved (a disc added by hand).
  void ShowNewDiscProperties(ICatalogueRecord* record, uint32_t disc);
  void set_sheet_runner(SheetRunner runner) { sheet_runner_ = std::move(runner); }

  // The distinct values of a disc field, as texts in the catalogue's order
  // (numbers as "%d"; empty values left out). For the sheets' drop-downs.
  QStringList FillFromLookup(const std::string& field);

  // The browser wrote to the catalogue itself (a sheet saved a record).
  void NoteOwnWrite() { watch_.Rebase(); }
  CatalogueWatch* watch() { return &watch_; }
  // Operations that let events run hold this, so that another program's
  // changes are applied only after them (changedOutside comes then).
  BusyGate* busy() { return &busy_; }

 signals:
  void catalogueOpened();
  void discDeleted(quint32 disc);
  void discRestored(quint32 disc);
  // What UndoDelete can do changed.
  void undoChanged();
  // The catalogue was closed (before another opens, or a failed open).
  void catalogueClosed();
  // Another program changed the catalogue file; never while busy() is held.
  void changedOutside();
  void statusText(const QString& text);

 private:
  void RunSheet(uint32_t disc, int track);
  HRESULT ReadTimeStamp(uint32_t* stamp) const;

  DatabaseFactory factory_;
  vantrel::com::Ref<ICatalogue> database_;
  std::string path_;
  bool read_only_ = false;
  DamageSummary damage_;
  SheetRunner sheet_runner_;
  BusyGate busy_;
  CatalogueWatch watch_;
  DeletedDiscs deleted_;
};

}  // namespace rekkaapp
