// A count shown to the user with its word in the right number: "1 disc",
// "2 discs".
#pragma once

#include <QString>
#include <cstdint>

namespace rekkaapp {

inline QString Counted(uint64_t n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

}  // namespace rekkaapp
