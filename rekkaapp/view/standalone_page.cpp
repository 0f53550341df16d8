#include "rekkaapp/view/standalone_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace rekkaapp {

bool WriteStandalonePage(const QByteArray& html, const QString& dir, QString* written) {
  QString page = QString::fromUtf8(html);
  static const QRegularExpression kPicture(QStringLiteral(R"((src\s*=\s*")(file:[^"]+)("))"),
                                           QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype from = 0;
  int copied = 0;
  for (auto it = kPicture.globalMatch(page); it.hasNext();) {
    QRegularExpressionMatch m = it.next();
    out += page.mid(from, m.capturedStart() - from);
    QString source = QUrl(m.captured(2)).toLocalFile();
    QString name = QStringLiteral("picture%1.%2").arg(++copied).arg(QFileInfo(source).suffix());
    QFile::remove(QDir(dir).filePath(name));
    if (QFile::copy(source, QDir(dir).filePath(name))) {
      out += m.captured(1) + name + m.captured(3);
    } else {
      out += m.captured(0);
    }
    from = m.capturedEnd();
  }
  out += page.mid(from);
  QString path = QDir(dir).filePath(QStringLiteral("page.html"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray bytes = out.toUtf8();
  if (file.write(bytes) != bytes.size()) return false;
  *written = path;
  return true;
}

}  // namespace rekkaapp
