// Test helper: a fresh runtime folder (XDG_RUNTIME_DIR) for the life of one
// test, so that its browsers and their second starts meet only one another,
// not a browser of another test running beside it or of the user.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/com/tests/scratch_dir.h"

namespace rekkaapp::testing {

class PrivateRuntimeDir {
 public:
  PrivateRuntimeDir() {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  ~PrivateRuntimeDir() {
    if (old_.empty()) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    }
  }
  PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
  PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;

 private:
  vantrel::testing::ScratchDir dir_{"rekkaapp-run"};  // made with mode 0700
  std::string old_;
};

}  // namespace rekkaapp::testing
