// What a second start of the browser asks of the running one, and its form
// on the local socket between them: one line
//   "show <entry hex> <catalogue path> <page address>\n"
// with the path and the address percent-encoded (so neither holds a space
// or a line break) and either left empty when not given.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace rekkaapp {

struct HandOverRequest {
  QString file;        // absolute path of a catalogue to show, or empty
  uint32_t entry = 0;  // disc to show, 0 when none
  QString page;        // a "rekka:" page address to show, or empty
  // Nothing named: the running browser only comes forward.
  bool only_forward() const { return file.isEmpty() && entry == 0 && page.isEmpty(); }
};

// The longest line either side sends or accepts, line break included.
inline constexpr int kMaxHandOverLine = 64 * 1024;

QByteArray EncodeHandOver(const HandOverRequest& request);
// One line without its line break. False, and *request untouched, for
// anything that is not such a request.
bool DecodeHandOver(const QByteArray& line, HandOverRequest* request);

}  // namespace rekkaapp
