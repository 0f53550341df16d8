// "setup.ini" beside the launcher: product, version and installation script
// of section [Setup]. Values are cut to the sizes the launcher reads, as the
// platform's initialization-file reader does.
#pragma once

#include <QString>

namespace setup {

inline constexpr int kProductChars = 1023;  // read into 1024 characters
inline constexpr int kVersionChars = 63;
inline constexpr int kScriptChars = 63;

struct SetupIni {
  QString product;
  QString version = QStringLiteral("1.0");
  QString script;
  bool script_too_long = false;  // cutting it would name another file
};

// Reads path; a missing or unreadable file gives the defaults (empty
// product and script).
SetupIni ReadSetupIni(const QString& path);

}  // namespace setup
