#include "tunebay/mpris/cover_file.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace tunebay::mpris {

void CoverFile::Forget() {
  file_.reset();
  url_.clear();
  known_ = false;
  disc_id_ = 0;
}

QString CoverFile::UrlFor(uint32_t disc_id, const std::string& jpeg) {
  if (Knows(disc_id)) return url_;
  Forget();
  disc_id_ = disc_id;
  known_ = true;
  if (jpeg.empty()) return url_;
  // The runtime folder is the user's own (Qt checks its owner and mode);
  // the temporary file is made with a fresh name and mode 0600.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  auto file = std::make_unique<QTemporaryFile>(QDir(folder.isEmpty() ? QDir::tempPath() : folder)
                                                   .filePath(QStringLiteral("tunebay-cover-XXXXXX.jpg")));
  if (!file->open()) return url_;
  const auto size = static_cast<qint64>(jpeg.size());
  if (file->write(jpeg.data(), size) != size || !file->flush()) return url_;
  file->close();
  url_ = QUrl::fromLocalFile(file->fileName()).toString();
  file_ = std::move(file);
  return url_;
}

}  // namespace tunebay::mpris
