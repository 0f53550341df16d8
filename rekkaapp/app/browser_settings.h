// The browser's own settings, kept per user under
// HKEY_CURRENT_USER\Software\Vantrel\Rekka\<section>, and the machine-wide
// catalogue location it falls back to. A missing value, or one of the other
// type, gives the default.
#pragma once

#include <string>

namespace rekkaapp {

int GetProfileInt(const std::string& section, const std::string& key, int fallback);
void WriteProfileInt(const std::string& section, const std::string& key, int value);
// Write only what the user changed: a value that already means the same
// (a flag stored as any non-zero number, a number equal to it) is left
// as it is, so that OK on an untouched window writes nothing.
void WriteProfileIntIfChanged(const std::string& section, const std::string& key, int value,
                              int fallback);
void WriteProfileFlagIfChanged(const std::string& section, const std::string& key, bool on,
                               int fallback);
std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& fallback);
void WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value);

// HKEY_LOCAL_MACHINE\SOFTWARE\Vantrel\Rekka\Database, "DefaultDatabase";
// empty when not set.
std::string DefaultDatabasePath();

}  // namespace rekkaapp
