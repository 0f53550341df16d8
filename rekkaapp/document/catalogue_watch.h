// Notices that another program (the player, an import tool) changed the
// open catalogue file: the file's modification time and size are looked at
// once a second, and a change is reported once it has held still for one
// look, so that a burst of writes gives one notice. Every access rewrites
// the file, reads too, so a changed file is a changed catalogue only when
// its time stamp moved (or it cannot be read any more, or again); the
// browser's own writes are taken in with Rebase, so they give none.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "platform/com/hresult.h"

namespace rekkaapp {

class CatalogueWatch : public QObject {
  Q_OBJECT

 public:
  // Reads the catalogue's time stamp; E_NOINTERFACE when there is no way to
  // (every change of the file then counts).
  using StampReader = std::function<HRESULT(uint32_t* stamp)>;

  explicit CatalogueWatch(QObject* parent = nullptr);

  void set_stamp_reader(StampReader reader) { read_stamp_ = std::move(reader); }
  // Starts watching `path` (empty: stops).
  void Watch(const QString& path);
  // Takes the file as it is now as the known state.
  void Rebase();
  void set_interval_ms(int ms) { timer_.setInterval(ms); }

 signals:
  void changedOutside();

 private:
  struct FileState {
    QDateTime modified;
    qint64 size = -1;
    bool operator==(const FileState&) const = default;
  };
  struct Stamp {
    HRESULT read = E_NOINTERFACE;
    uint32_t value = 0;
    bool SameCatalogueAs(const Stamp& other) const;
  };
  FileState Look() const;
  Stamp ReadStamp() const;
  void Tick();

  QString path_;
  QTimer timer_;
  StampReader read_stamp_;
  FileState known_;
  FileState last_seen_;
  Stamp known_stamp_;
};

}  // namespace rekkaapp
