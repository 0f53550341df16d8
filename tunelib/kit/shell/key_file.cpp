#include "tunelib/kit/shell/key_file.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QByteArray GroupLine(const QByteArray& group) { return '[' + group + ']'; }

bool IsGroupLine(const QByteArray& line) { return line.trimmed().startsWith('['); }

// The key of a "key=value" line, or empty for comments, blanks and damage.
QByteArray KeyOf(const QByteArray& line) {
  const QByteArray trimmed = line.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith('[')) return {};
  const qsizetype equals = trimmed.indexOf('=');
  if (equals <= 0) return {};
  return trimmed.left(equals).trimmed();
}

QString Unescape(const QByteArray& raw) {
  const QString text = QString::fromUtf8(raw);
  QString value;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != u'\\' || i + 1 == text.size()) {
      value += text[i];
      continue;
    }
    switch (text[++i].unicode()) {
      case 's': value += u' '; break;
      case 'n': value += u'\n'; break;
      case 't': value += u'\t'; break;
      case 'r': value += u'\r'; break;
      default: value += text[i];
    }
  }
  return value;
}

}  // namespace

QString EscapeKeyFileValue(const QString& value) {
  QString escaped;
  for (QChar c : value) {
    switch (c.unicode()) {
      case '\\': escaped += QStringLiteral("\\\\"); break;
      case '\n': escaped += QStringLiteral("\\n"); break;
      case '\t': escaped += QStringLiteral("\\t"); break;
      case '\r': escaped += QStringLiteral("\\r"); break;
      default: escaped += c;
    }
  }
  if (escaped.startsWith(u' ')) escaped.replace(0, 1, QStringLiteral("\\s"));
  return escaped;
}

CKeyFile::Load CKeyFile::Read(const QString& path) {
  lines_.clear();
  QFile file(path);
  if (!file.exists()) return Load::kMissing;
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return Load::kUnreadable;
  QByteArray text = file.readAll();
  if (file.error() != QFileDevice::NoError) return Load::kUnreadable;
  if (text.endsWith('\n')) text.chop(1);
  if (!text.isEmpty()) lines_ = text.split('\n');
  return Load::kRead;
}

qsizetype CKeyFile::FindKey(const QByteArray& group, const QByteArray& key) const {
  bool inside = false;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    if (IsGroupLine(lines_[i])) inside = lines_[i].trimmed() == GroupLine(group);
    else if (inside && KeyOf(lines_[i]) == key) return i;
  }
  return -1;
}

// The line after the last key line of the group's first occurrence; -1
// when the group is missing.
qsizetype CKeyFile::GroupEnd(const QByteArray& group) const {
  qsizetype end = -1;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    if (IsGroupLine(lines_[i])) {
      if (end >= 0) return end;
      if (lines_[i].trimmed() == GroupLine(group)) end = i + 1;
    } else if (end >= 0 && !lines_[i].trimmed().isEmpty()) {
      end = i + 1;
    }
  }
  return end;
}

QString CKeyFile::Value(const QString& group, const QString& key) const {
  const qsizetype i = FindKey(group.toUtf8(), key.toUtf8());
  if (i < 0) return {};
  const QByteArray& line = lines_[i];
  return Unescape(line.mid(line.indexOf('=') + 1).trimmed());
}

bool CKeyFile::Has(const QString& group, const QString& key) const {
  return FindKey(group.toUtf8(), key.toUtf8()) >= 0;
}

void CKeyFile::SetValue(const QString& group, const QString& key, const QString& value) {
  const QByteArray g = group.toUtf8(), k = key.toUtf8();
  const QByteArray line = k + '=' + EscapeKeyFileValue(value).toUtf8();
  if (qsizetype i = FindKey(g, k); i >= 0) {
    lines_[i] = line;
    return;
  }
  if (qsizetype end = GroupEnd(g); end >= 0) {
    lines_.insert(end, line);
    return;
  }
  if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_ << QByteArray();
  lines_ << GroupLine(g) << line;
}

void CKeyFile::Remove(const QString& group, const QString& key) {
  const qsizetype i = FindKey(group.toUtf8(), key.toUtf8());
  if (i >= 0) lines_.removeAt(i);
}

QByteArray CKeyFile::Text() const {
  QByteArray text = lines_.join('\n');
  if (!lines_.isEmpty()) text += '\n';
  return text;
}

int WriteFileAtomically(const QString& path, const QByteArray& text) {
  QString target = path;
  const QFileInfo info(path);
  if (info.isSymLink()) {
    const QFileInfo linked(info.symLinkTarget());
    if (!linked.exists()) return ENOENT;
    if (!linked.isFile()) return EINVAL;
    target = linked.absoluteFilePath();
  } else if (info.exists() && !info.isFile()) {
    return EISDIR;
  }
  if (!QDir().mkpath(QFileInfo(target).absolutePath())) return EACCES;
  QSaveFile file(target);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) return EACCES;
  if (file.write(text) != text.size()) {
    file.cancelWriting();
    return EIO;
  }
  return file.commit() ? 0 : EIO;
}
