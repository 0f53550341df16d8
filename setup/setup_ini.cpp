#include "setup/setup_ini.h"

#include <QFile>

namespace setup {

namespace {

// Initialization-file lines: "[Section]" and "key=value", keys compared
// without regard to case, blanks around both trimmed, the first key wins.
bool FindValue(const QByteArray& text, const QByteArray& key, QString* value) {
  bool inside = false;
  for (const QByteArray& raw : text.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('[')) {
      inside = line.endsWith(']') && line.mid(1, line.size() - 2).trimmed().toLower() == "setup";
    } else if (inside) {
      const qsizetype equals = line.indexOf('=');
      if (equals > 0 && line.left(equals).trimmed().toLower() == key) {
        *value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        return true;
      }
    }
  }
  return false;
}

}  // namespace

SetupIni ReadSetupIni(const QString& path) {
  SetupIni ini;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return ini;
  QByteArray text = file.read(1 << 20);
  // Editors on this platform and elsewhere save UTF-8 with a byte-order mark.
  if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
  FindValue(text, "product", &ini.product);
  FindValue(text, "version", &ini.version);
  FindValue(text, "script", &ini.script);
  ini.product.truncate(kProductChars);
  ini.version.truncate(kVersionChars);
  ini.script_too_long = ini.script.size() > kScriptChars;
  return ini;
}

}  // namespace setup
