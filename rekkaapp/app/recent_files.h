// The four catalogues opened last, newest first, kept per user under
// "Recent File List" ("File1" to "File4"), as the File menu lists them.
#pragma once

#include <QStringList>

namespace rekkaapp {

class RecentFiles {
 public:
  static constexpr int kSize = 4;

  // The list as the settings hold it (empty entries left out).
  static QStringList Read();
  // path becomes the newest entry (an older one of the same path goes); the
  // list is written back and returned.
  static QStringList Add(const QString& path);
};

}  // namespace rekkaapp
