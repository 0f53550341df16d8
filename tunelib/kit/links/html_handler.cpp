#include "tunelib/kit/links/html_handler.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

namespace {

QStringList ConfigFolders() {
  QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    folders << QDir(data).filePath(QStringLiteral("applications"));
  }
  return folders;
}

// The value of key in [section] of an XDG key file (mimeapps.list, a
// desktop entry); empty when the file, the section or the key is missing.
QString ValueInSection(const QString& path, QLatin1String section, const QString& key) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QTextStream in(&file);
  const QString prefix = key + u'=';
  bool inside = false;
  while (!in.atEnd()) {
    QString line = in.readLine().trimmed();
    if (line.startsWith(u'[')) inside = line == section;
    else if (inside && line.startsWith(prefix)) return line.mid(prefix.size());
  }
  return {};
}

// The desktop entry named for HTML in the first mimeapps.list that names one.
QString HtmlDesktopEntry() {
  for (const QString& folder : ConfigFolders()) {
    QString list = ValueInSection(QDir(folder).filePath(QStringLiteral("mimeapps.list")),
                                  QLatin1String("[Default Applications]"), QStringLiteral("text/html"));
    QString entry = list.section(u';', 0, 0).trimmed();
    if (!entry.isEmpty()) return entry;
  }
  return {};
}

QString ExecLine(const QString& entry) {
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    QString exec = ValueInSection(QDir(data).filePath(QStringLiteral("applications/") + entry),
                                  QLatin1String("[Desktop Entry]"), QStringLiteral("Exec"));
    if (!exec.isEmpty()) return exec;
  }
  return {};
}

// Splits an Exec value into arguments (double quotes group, a backslash
// escapes the next character) and stops at the first field code that
// stands for the file or address.
QStringList SplitUpToFieldCode(const QString& exec) {
  QStringList arguments;
  QString current;
  bool quoted = false, has_word = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    QChar c = exec[i];
    if (c == u'\\' && i + 1 < exec.size()) {
      current += exec[++i];
      has_word = true;
    } else if (c == u'"') {
      quoted = !quoted;
      has_word = true;
    } else if (c.isSpace() && !quoted) {
      if (has_word) arguments << current;
      current.clear();
      has_word = false;
    } else {
      current += c;
      has_word = true;
    }
  }
  if (has_word) arguments << current;
  QStringList command;
  for (const QString& argument : arguments) {
    static const QStringList kFileCodes = {"%u", "%U", "%f", "%F"};
    if (kFileCodes.contains(argument)) break;
    if (argument.startsWith(u'%') && argument.size() == 2) continue;  // %i, %c, %k: nothing to give
    command << argument;
  }
  return command;
}

}  // namespace

QStringList HtmlHandlerCommand() {
  QString entry = HtmlDesktopEntry();
  if (entry.isEmpty()) return {};
  return SplitUpToFieldCode(ExecLine(entry));
}
