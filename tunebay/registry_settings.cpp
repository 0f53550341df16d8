/*
 * Reads and writes numbers and texts under HKEY_LOCAL_MACHINE, in the player's own key or in that
 * of a named server. The public functions build a path with PlayerKey or ServerKey and pass it to
 * the registry library with the value name. Both text getters go through ReadString, so they share
 * one length limit and one fallback rule. Nothing is cached here, so each call goes to the
 * registry.
 */
#include "tunebay/registry_settings.h"

#include <cstdint>

#include "platform/registry/registry.h"

namespace tunebay {

namespace {

namespace reg = vantrel::registry;

// Texts are read through a 1024-character buffer.
constexpr size_t kStringCapacity = 1023;

std::string PlayerKey(const std::string& section) { return "SOFTWARE\\Vantrel\\Tunebay\\" + section; }

std::string ServerKey(const std::string& server, const std::string& section) {
  return "SOFTWARE\\Vantrel\\" + server + "\\" + section;
}

// Only a value that was read is cut, the fallback is returned whole. The limit counts bytes: a
// text of 2000 comes back as its first 1023.
std::string ReadString(const std::string& path, const std::string& key, const std::string& fallback) {
  std::string value;
  if (FAILED(reg::GetString(reg::Hive::LocalMachine, path, key, &value))) return fallback;
  if (value.size() > kStringCapacity) value.resize(kStringCapacity);
  return value;
}

}  // namespace

int GetRegistryInt(const std::string& section, const std::string& key, int fallback) {
  uint32_t value = 0;
  if (FAILED(reg::GetDword(reg::Hive::LocalMachine, PlayerKey(section), key, &value))) return fallback;
  // The DWORD is unsigned, and the casts here and in SetRegistryInt carry negative numbers through
  // it: -1 is stored as 0xFFFFFFFF and read back as -1.
  return static_cast<int>(value);
}

void SetRegistryInt(const std::string& section, const std::string& key, int value) {
  reg::SetDword(reg::Hive::LocalMachine, PlayerKey(section), key, static_cast<uint32_t>(value));
}

std::string GetRegistryString(const std::string& section, const std::string& key,
                              const std::string& fallback) {
  return ReadString(PlayerKey(section), key, fallback);
}

void SetRegistryString(const std::string& section, const std::string& key, const std::string& value) {
  reg::SetString(reg::Hive::LocalMachine, PlayerKey(section), key, value);
}

std::string GetServerRegistryString(const std::string& server, const std::string& section,
                                    const std::string& key, const std::string& fallback) {
  return ReadString(ServerKey(server, section), key, fallback);
}

void SetServerRegistryString(const std::string& server, const std::string& section,
                             const std::string& key, const std::string& value) {
  reg::SetString(reg::Hive::LocalMachine, ServerKey(server, section), key, value);
}

std::string DefaultCataloguePath() {
  return GetServerRegistryString("Rekka", "Database", "DefaultDatabase", "");
}

void SetDefaultCataloguePath(const std::string& path) {
  SetServerRegistryString("Rekka", "Database", "DefaultDatabase", path);
}

}  // namespace tunebay
