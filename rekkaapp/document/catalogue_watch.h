// Notices that another program (the player, an import tool) changed the
// open catalogue file: the file's modification time and size are looked at
// once a second, and a change is reported once it has held still for one
// look, so that a burst of writes gives one notice. The browser's own
// writes are taken in with Rebase, so they give none.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

namespace rekkaapp {

class CatalogueWatch : public QObject {
  Q_OBJECT

 public:
  explicit CatalogueWatch(QObject* parent = nullptr);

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
  FileState Look() const;
  void Tick();

  QString path_;
  QTimer timer_;
  FileState known_;
  FileState last_seen_;
};

}  // namespace rekkaapp
