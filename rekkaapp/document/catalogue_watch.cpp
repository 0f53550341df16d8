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
  known_stamp_ = ReadStamp();
}

CatalogueWatch::FileState CatalogueWatch::Look() const {
  QFileInfo info(path_);
  if (!info.exists()) return {};
  return {info.lastModified(), info.size()};
}

CatalogueWatch::Stamp CatalogueWatch::ReadStamp() const {
  Stamp stamp;
  if (read_stamp_) stamp.read = read_stamp_(&stamp.value);
  return stamp;
}

bool CatalogueWatch::Stamp::SameCatalogueAs(const Stamp& other) const {
  if (read == E_NOINTERFACE || other.read == E_NOINTERFACE) return false;
  if (FAILED(read) || FAILED(other.read)) return FAILED(read) && FAILED(other.read);
  return value == other.value;
}

void CatalogueWatch::Tick() {
  FileState now = Look();
  bool settled = now == last_seen_;
  last_seen_ = now;
  if (!settled || now == known_) return;
  known_ = now;
  // A file that is gone (deleted while open) or cannot be read is a change
  // too: the tree and the page then show so, and show it again once back.
  Stamp stamp = ReadStamp();
  if (stamp.SameCatalogueAs(known_stamp_)) return;  // only read
  known_stamp_ = stamp;
  emit changedOutside();
}

}  // namespace rekkaapp
