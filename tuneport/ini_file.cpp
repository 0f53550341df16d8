#include "tuneport/ini_file.h"

#include <memory>

#include "platform/text/utf.h"
#include "tuneport/line_reader.h"
#include "tuneport/text_rules.h"

namespace tuneport {

namespace {

// Case folding for lookups: ASCII only, as the old platform compared names.
std::string Fold(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// At most kMaxValue characters (code points), never splitting one.
std::string CutValue(std::string utf8) {
  size_t chars = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (chars == IniFile::kMaxValue) {
      utf8.resize(i);
      break;
    }
    ++chars;
  }
  return utf8;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

IniFile IniFile::Load(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return IniFile();
  return Read(file.get());
}

IniFile IniFile::Read(std::FILE* file) {
  IniFile ini;
  // Values are cut to kMaxValue characters anyway; a longer line is damaged.
  LineReader lines(file, 64 * 1024);
  Section* current = nullptr;
  std::string_view raw;
  while (lines.Next(&raw)) {
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      current = close == std::string_view::npos
                    ? nullptr
                    : ini.Start(FromLegacy(Trim(line.substr(1, close - 1))));
      continue;
    }
    if (!current) continue;
    size_t equals = line.find('=');
    std::string_view key = Trim(line.substr(0, equals));
    if (key.empty()) continue;
    std::string_view value =
        equals == std::string_view::npos ? std::string_view() : Unquote(Trim(line.substr(equals + 1)));
    current->Add(FromLegacy(key), CutValue(FromLegacy(value)));
  }
  return ini;
}

IniFile::Section* IniFile::Start(std::string name) {
  if (name.empty()) return nullptr;
  std::string folded = Fold(name);
  auto it = by_folded_name_.find(folded);
  // A second header of a known section: lookups find the first section of
  // the name, so its lines are never read.
  if (it != by_folded_name_.end()) return nullptr;
  by_folded_name_.emplace(std::move(folded), sections_.size());
  order_.push_back(name);
  sections_.push_back({std::move(name), {}, {}});
  return &sections_.back();
}

void IniFile::Section::Add(std::string key, std::string value) {
  // A key that occurs again is listed once and reads as its first value.
  if (!by_folded_key.emplace(Fold(key), entries.size()).second) return;
  entries.push_back({std::move(key), std::move(value)});
}

const IniFile::Section* IniFile::Find(std::string_view name) const {
  auto it = by_folded_name_.find(Fold(name));
  return it == by_folded_name_.end() ? nullptr : &sections_[it->second];
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const {
  std::vector<std::string> keys;
  const Section* s = Find(section);
  if (!s) return keys;
  keys.reserve(s->entries.size());
  for (const Entry& e : s->entries) keys.push_back(e.key);
  return keys;
}

std::string IniFile::Value(std::string_view section, std::string_view key) const {
  const Section* s = Find(section);
  if (!s) return {};
  auto it = s->by_folded_key.find(Fold(key));
  return it == s->by_folded_key.end() ? std::string() : s->entries[it->second].value;
}

}  // namespace tuneport
