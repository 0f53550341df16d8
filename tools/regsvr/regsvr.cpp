// regsvr LIBRARY: loads a component library and calls its DllRegisterServer,
// which writes the library's classes into the registry.
#include <dlfcn.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/com/create.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: regsvr LIBRARY\n");
    return 2;
  }
  // A path of an existing file is made absolute, so that dlopen takes it as
  // a file rather than a name to look for, and the registry gets a full path.
  std::string given = argv[1];
  char resolved[PATH_MAX];
  if (realpath(given.c_str(), resolved)) given = resolved;
  const char* path = given.c_str();
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "regsvr: cannot load %s: %s\n", path, dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<DllRegisterServerFunction>(dlsym(library, "DllRegisterServer"));
  if (!entry) {
    std::fprintf(stderr, "regsvr: %s has no entry point DllRegisterServer\n", path);
    dlclose(library);
    return 1;
  }
  HRESULT hr = entry();
  if (FAILED(hr)) {
    std::fprintf(stderr, "regsvr: DllRegisterServer of %s failed with 0x%08X\n", path,
                 static_cast<unsigned>(hr));
    return 1;
  }
  std::printf("regsvr: registered %s\n", path);
  return 0;
}
