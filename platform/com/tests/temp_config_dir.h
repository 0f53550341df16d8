// Test helper: a fresh registry folder for the life of one test, named by
// VANTREL_CONFIG_DIR (restored afterwards).
#pragma once

#include <cstdlib>
#include <string>

#include "platform/com/tests/scratch_dir.h"

namespace vantrel::testing {

class TempConfigDir {
 public:
  TempConfigDir() {
    if (const char* old = std::getenv("VANTREL_CONFIG_DIR")) {
      had_old_ = true;
      old_ = old;
    }
    setenv("VANTREL_CONFIG_DIR", dir_.path().c_str(), 1);
  }
  ~TempConfigDir() {
    if (had_old_) {
      setenv("VANTREL_CONFIG_DIR", old_.c_str(), 1);
    } else {
      unsetenv("VANTREL_CONFIG_DIR");
    }
  }
  TempConfigDir(const TempConfigDir&) = delete;
  TempConfigDir& operator=(const TempConfigDir&) = delete;

  const std::string& path() const { return dir_.path(); }

 private:
  ScratchDir dir_{"vantrel-registry"};
  bool had_old_ = false;
  std::string old_;
};

}  // namespace vantrel::testing
