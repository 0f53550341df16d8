#include "platform/cdaudio/cue_files.h"

#include <cctype>

#include "platform/cdaudio/regular_file.h"

namespace vantrel::cdaudio {
namespace {

constexpr size_t kMaxCueBytes = 1 << 20;

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  return s;
}

bool StartsWithKeyword(std::string_view line, std::string_view keyword) {
  if (line.size() <= keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(line[i])) != keyword[i]) return false;
  }
  return std::isspace(static_cast<unsigned char>(line[keyword.size()])) != 0;
}

// FILE "name with spaces" BINARY  or  FILE name.bin BINARY
std::string FileNameOf(std::string_view rest) {
  rest = TrimLeft(rest);
  if (!rest.empty() && rest.front() == '"') {
    rest.remove_prefix(1);
    const size_t end = rest.find('"');
    return std::string(rest.substr(0, end));  // an unterminated quote runs to the line end
  }
  size_t end = 0;
  while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
  return std::string(rest.substr(0, end));
}

}  // namespace

std::vector<std::string> CueFileNames(std::string_view cue_text) {
  std::vector<std::string> names;
  while (!cue_text.empty()) {
    size_t end = cue_text.find_first_of("\r\n");
    if (end == std::string_view::npos) end = cue_text.size();
    const std::string_view line = TrimLeft(cue_text.substr(0, end));
    cue_text.remove_prefix(end == cue_text.size() ? end : end + 1);
    if (StartsWithKeyword(line, "FILE")) {
      std::string name = FileNameOf(line.substr(4));
      if (!name.empty()) names.push_back(std::move(name));
    }
  }
  return names;
}

bool CueNamesMissingFile(const std::string& cue_path) {
  // A cue sheet is a few lines; anything longer is not worth reading through.
  std::string text;
  if (FAILED(ReadRegularFile(cue_path, kMaxCueBytes, &text))) return false;
  const size_t slash = cue_path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : cue_path.substr(0, slash + 1);
  for (const std::string& name : CueFileNames(text)) {
    const std::string path = !name.empty() && name.front() == '/' ? name : folder + name;
    if (KindOfFile(path) == FileKind::kMissing) return true;
  }
  return false;
}

}  // namespace vantrel::cdaudio
