// CFileVersionInfo: the version block of one module file, read once when the
// object is made (see version_block.h). Made, queried, destroyed. A file
// without a block, or a block without the asked value, answers 0 or an
// empty string.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CFileVersionInfo {
 public:
  explicit CFileVersionInfo(const std::string& module_path);
  virtual ~CFileVersionInfo();
  CFileVersionInfo(const CFileVersionInfo&) = delete;
  CFileVersionInfo& operator=(const CFileVersionInfo&) = delete;

  // "FileVersion" read as "%u,%u,%u,%u" and packed a<<24 | b<<16 | c<<8 | d
  // (each part shifted in by 8 bits); 0 unless exactly four numbers are read.
  uint32_t GetFileVersion() const;
  std::string GetProductName() const;
  std::string GetProductVersion() const;
  // The product version without spaces and with "," made ".": "3, 1, 0, 2"
  // becomes "3.1.0.2".
  std::string GetFormattedProductVersion() const;
  std::string GetSpecialBuild() const;
  // Any string value of the block by name ("CompanyName", "FileDescription").
  std::string GetStringValue(const std::string& name) const;

  // Path of the module file (program or shared library) that holds address.
  static std::string ModulePathOf(const void* address);

 private:
  std::unique_ptr<char[]> block_;
  uint32_t block_size_ = 0;
  uint32_t translation_ = 0;  // language in the high half, code page in the low
};

// Packs the four parts of a version the way GetFileVersion does.
uint32_t PackFileVersion(const std::string& file_version);

// Formats a product version the way GetFormattedProductVersion does.
std::string FormatProductVersion(std::string product_version);

// Whether the page view of the catalogue browser can be shown. The page view
// here is built on Qt's own text browser, linked into every program that has
// windows, so the answer is yes wherever this kit runs.
bool IsIE4OrLater();
