// The version block that every module of the project carries (see
// cmake/Version.cmake): lines of "key=value" in the module's ELF section
// ".vantrel.version". These three functions read it back from a module's file
// the way the version-resource functions of other systems do: ask the size,
// read the block into a buffer of that size, query values by key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::version {

// Size in bytes of the version block of the file, 0 when the file cannot be
// read, is no ELF file or carries no block.
uint32_t GetFileVersionInfoSize(const std::string& path);

// Reads the block into data, which holds size bytes (a size from
// GetFileVersionInfoSize). False when the file changed or cannot be read.
bool GetFileVersionInfo(const std::string& path, uint32_t size, void* data);

// The value of key (such as "\StringFileInfo\040904b0\FileVersion") in the
// block; it points into the block. False when the key is absent.
bool VerQueryValue(const void* block, uint32_t size, std::string_view key,
                   std::string_view* value);

}  // namespace vantrel::version
