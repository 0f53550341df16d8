// An initialization file (sections of key=value lines; see FORMATS.md), read
// the way the version 2.0 player's platform read it:
//   - section names and key names compare without regard to case; a name
//     that occurs twice is listed once and finds its first occurrence;
//   - a key line without "=" is a key whose value is empty, and a key that is
//     not there reads as empty;
//   - values are cut to kMaxValue characters, one pair of enclosing quotes is
//     removed, white space around names and values is dropped;
//   - lines starting with ";" are comments; a damaged section header
//     ("[name" without "]") is skipped together with the lines under it, so
//     that they cannot land in the section before it.
// Texts are converted to UTF-8 (bytes that are not UTF-8 are ISO 8859-1).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tuneport {

class IniFile {
 public:
  static constexpr size_t kMaxValue = 4095;

  // Reads the file at path; a file that cannot be opened reads as empty.
  static IniFile Load(const std::string& path);
  // Reads from an open file (for tests and fuzzing).
  static IniFile Read(std::FILE* file);

  // Section names in file order.
  const std::vector<std::string>& SectionNames() const { return order_; }
  // Key names of a section in file order; empty for an unknown section.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The value, or empty when section or key is missing.
  std::string Value(std::string_view section, std::string_view key) const;

 private:
  struct Entry {
    std::string key;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;  // one per key, the first occurrence
    std::unordered_map<std::string, size_t> by_folded_key;
    void Add(std::string key, std::string value);
  };
  const Section* Find(std::string_view name) const;
  Section* Start(std::string name);

  std::vector<Section> sections_;
  std::vector<std::string> order_;
  std::unordered_map<std::string, size_t> by_folded_name_;
};

}  // namespace tuneport
