// Test helper: a fresh registry folder for the life of one test, named by
// VANTREL_CONFIG_DIR (restored afterwards).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vantrel::testing {

class TempConfigDir {
 public:
  TempConfigDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantrel-registry-XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
    if (const char* old = std::getenv("VANTREL_CONFIG_DIR")) {
      had_old_ = true;
      old_ = old;
    }
    setenv("VANTREL_CONFIG_DIR", path_.c_str(), 1);
  }
  ~TempConfigDir() {
    if (had_old_) {
      setenv("VANTREL_CONFIG_DIR", old_.c_str(), 1);
    } else {
      unsetenv("VANTREL_CONFIG_DIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempConfigDir(const TempConfigDir&) = delete;
  TempConfigDir& operator=(const TempConfigDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool had_old_ = false;
  std::string old_;
};

}  // namespace vantrel::testing
