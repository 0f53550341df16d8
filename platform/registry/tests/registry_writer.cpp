// Test helper process: registry_writer PREFIX COUNT writes COUNT string
// values named PREFIX0, PREFIX1, ... into HKEY_CURRENT_USER\Shared, one
// write each, in the registry named by VANTREL_CONFIG_DIR.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/registry/registry.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string prefix = argv[1];
  const int count = std::atoi(argv[2]);
  for (int i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i);
    HRESULT hr = vantrel::registry::SetString(vantrel::registry::Hive::CurrentUser, "Shared", name,
                                              "value of " + name);
    if (FAILED(hr)) {
      std::fprintf(stderr, "write %s failed: 0x%08X\n", name.c_str(), static_cast<unsigned>(hr));
      return 1;
    }
  }
  return 0;
}
