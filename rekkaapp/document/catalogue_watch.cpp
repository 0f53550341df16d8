#include "rekkaapp/document/catalogue_watch.h"

#include <QFileInfo>

namespace rekkaapp {

CatalogueWatch::CatalogueWatch(QObject* parent) : QObject(parent) {
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &CatalogueWatch::Tick);
}

void CatalogueWatch::Watch(const QString& path) {
  path_ = path;
  if (path_.isEmpty()) {
    timer_.stop();
    return;
  }
  Rebase();
  timer_.start();
}

void CatalogueWatch::Rebase() {
  known_ = Look();
  last_seen_ = known_;
}

CatalogueWatch::FileState CatalogueWatch::Look() const {
  QFileInfo info(path_);
  if (!info.exists()) return {};
  return {info.lastModified(), info.size()};
}

void CatalogueWatch::Tick() {
  FileState now = Look();
  bool settled = now == last_seen_;
  last_seen_ = now;
  // A file that is gone (deleted while open) gives no notice: the next use
  // of the catalogue reports it.
  if (settled && !(now == known_) && now.size >= 0) {
    known_ = now;
    emit changedOutside();
  }
}

}  // namespace rekkaapp
