// Benchmarks that reach the catalogue server through the component system
// register it in a registry of their own, so that they never touch the
// settings of the person running them.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/create.h"

namespace bench {

// The registry moves to `folder`/registry and the server at `library` is
// registered there; false when it cannot be loaded or registered.
inline bool RegisterServerPrivately(const std::string& folder, const char* library) {
  const std::string config = folder + "/registry";
  std::filesystem::create_directories(config);
  setenv("VANTREL_CONFIG_DIR", config.c_str(), 1);
  void* loaded = dlopen(library, RTLD_NOW);
  if (!loaded) return false;
  auto reg = reinterpret_cast<DllRegisterServerFunction>(dlsym(loaded, "DllRegisterServer"));
  return reg && SUCCEEDED(reg());
}

}  // namespace bench
