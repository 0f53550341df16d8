// CKeyFile: an XDG key file (desktop entry, mimeapps.list) edited in place.
// Only the lines that are changed are rewritten: comments, unknown groups,
// lines that do not parse and bytes that are not UTF-8 stay as they were, so
// a damaged or foreign file keeps everything the desktop could still read.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class CKeyFile {
 public:
  enum class Load { kRead, kMissing, kUnreadable };

  // Reads path (following a symbolic link). kUnreadable: the file exists but
  // cannot be read; such a file must not be replaced.
  Load Read(const QString& path);

  // The value of key in [group]; empty when missing. Values are decoded from
  // UTF-8 (invalid bytes become replacement characters) and unescaped.
  QString Value(const QString& group, const QString& key) const;
  bool Has(const QString& group, const QString& key) const;
  // Sets key in [group], adding the group at the end when missing.
  void SetValue(const QString& group, const QString& key, const QString& value);
  void Remove(const QString& group, const QString& key);

  QByteArray Text() const;

 private:
  qsizetype FindKey(const QByteArray& group, const QByteArray& key) const;
  qsizetype GroupEnd(const QByteArray& group) const;

  QList<QByteArray> lines_;
};

// Writes text to path atomically (temporary file beside the target, flushed
// to disk, renamed over it). A symbolic link is kept and the file it points
// to is replaced; a link to something that is not a regular file, or a
// dangling one, is refused. Missing parent folders are created. Returns 0 or
// an errno value.
int WriteFileAtomically(const QString& path, const QByteArray& text);

// Escapes a value for a key file line (\\, \n, \t, \r, leading space).
QString EscapeKeyFileValue(const QString& value);
