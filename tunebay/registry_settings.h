// The few player settings kept in the registry rather than in the catalogue:
// those needed before the catalogue is open and those of the machine. Values
// live under HKEY_LOCAL_MACHINE\SOFTWARE\Vantrel\Tunebay\<section>; the
// catalogue location under SOFTWARE\Vantrel\Rekka\Database, "DefaultDatabase".
// A missing key or value, or one of the other type, yields the default.
#pragma once

#include <string>

namespace tunebay {

int GetRegistryInt(const std::string& section, const std::string& key, int fallback);
void SetRegistryInt(const std::string& section, const std::string& key, int value);
std::string GetRegistryString(const std::string& section, const std::string& key,
                              const std::string& fallback);
void SetRegistryString(const std::string& section, const std::string& key,
                       const std::string& value);

// Values of the catalogue server's own key (SOFTWARE\Vantrel\<server>\<section>).
std::string GetServerRegistryString(const std::string& server, const std::string& section,
                                    const std::string& key, const std::string& fallback);
void SetServerRegistryString(const std::string& server, const std::string& section,
                             const std::string& key, const std::string& value);

// "DefaultDatabase" of the catalogue server.
std::string DefaultCataloguePath();
void SetDefaultCataloguePath(const std::string& path);

}  // namespace tunebay
