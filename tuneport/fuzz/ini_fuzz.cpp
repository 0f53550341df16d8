// Initialization files of the version 2.0 player on any bytes: every
// section, key and typed value is read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/com/variant.h"
#include "tuneport/ini_file.h"
#include "tuneport/version20_plugin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string copy(reinterpret_cast<const char*>(data), size);
  std::FILE* file = fmemopen(copy.data(), copy.size() ? copy.size() : 1, "rb");
  if (!file) return 0;
  tuneport::IniFile ini = tuneport::IniFile::Read(file);
  std::fclose(file);
  for (const std::string& section : ini.SectionNames()) {
    (void)tuneport::C20Plugin::IsDiscSection(section);
    for (const std::string& key : ini.KeyNames(section)) {
      std::string value = ini.Value(section, key);
      VARIANT v = tuneport::TypedValue(value);
      VariantClear(&v);
    }
  }
  return 0;
}
