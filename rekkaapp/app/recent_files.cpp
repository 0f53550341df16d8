#include "rekkaapp/app/recent_files.h"

#include "rekkaapp/app/browser_settings.h"

namespace rekkaapp {

namespace {

constexpr char kSection[] = "Recent File List";

std::string EntryName(int i) { return "File" + std::to_string(i + 1); }

}  // namespace

QStringList RecentFiles::Read() {
  QStringList files;
  for (int i = 0; i < kSize; ++i) {
    std::string path = GetProfileString(kSection, EntryName(i), "");
    if (!path.empty()) files << QString::fromStdString(path);
  }
  return files;
}

QStringList RecentFiles::Add(const QString& path) {
  QStringList files = Read();
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kSize) files.removeLast();
  for (int i = 0; i < kSize; ++i) {
    WriteProfileString(kSection, EntryName(i), i < files.size() ? files[i].toStdString() : "");
  }
  return files;
}

}  // namespace rekkaapp
