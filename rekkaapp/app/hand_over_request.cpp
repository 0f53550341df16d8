/*
 * Turns a hand-over request into one line of text and back. The encoder joins four parts with
 * single spaces and adds the line break; the decoder expects that break already removed, checks
 * size, shape and spelling in turn, and fills the caller's request only after the last check has
 * passed.
 */
#include "rekkaapp/app/hand_over_request.h"

#include <QList>

namespace rekkaapp {

namespace {

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What toPercentEncoding leaves: unreserved characters and whole %XX escapes.
bool IsPercentEncoded(const QByteArray& field) {
  for (qsizetype i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '%') {
      // An escape needs two more bytes: in "a%4" the '%' is at 1, and 1 + 2 >= 3 refuses the
      // field.
      if (i + 2 >= field.size() || !IsHex(field[i + 1]) || !IsHex(field[i + 2])) return false;
      i += 2;
    } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~')) {
      return false;
    }
  }
  return true;
}

bool ParseEntry(const QByteArray& digits, uint32_t* entry) {
  // Eight hex digits fill 32 bits exactly, so toUInt cannot overflow and needs no ok flag.
  if (digits.isEmpty() || digits.size() > 8) return false;
  for (char c : digits) {
    if (!IsHex(c)) return false;
  }
  *entry = digits.toUInt(nullptr, 16);
  return true;
}

}  // namespace

QByteArray EncodeHandOver(const HandOverRequest& request) {
  return "show " + QByteArray::number(request.entry, 16) + ' ' +
         request.file.toUtf8().toPercentEncoding() + ' ' +
         request.page.toUtf8().toPercentEncoding() + '\n';
}

bool DecodeHandOver(const QByteArray& line, HandOverRequest* request) {
  if (line.size() >= kMaxHandOverLine) return false;
  const QList<QByteArray> parts = line.split(' ');
  uint32_t entry = 0;
  // split keeps empty parts, so a request with neither path nor address still gives four.
  if (parts.size() != 4 || parts[0] != "show" || !ParseEntry(parts[1], &entry) ||
      !IsPercentEncoded(parts[2]) || !IsPercentEncoded(parts[3])) {
    return false;
  }
  const QByteArray file = QByteArray::fromPercentEncoding(parts[2]);
  const QByteArray page = QByteArray::fromPercentEncoding(parts[3]);
  // No path or address holds a NUL; one would cut the name short further on.
  if (file.contains('\0') || page.contains('\0')) return false;
  request->entry = entry;
  request->file = QString::fromUtf8(file);
  request->page = QString::fromUtf8(page);
  return true;
}

}  // namespace rekkaapp
