#include "platform/cdaudio/image_files.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/cue_files.h"
#include "platform/cdaudio/regular_file.h"

namespace vantrel::cdaudio {
namespace {

// A sheet is a few lines; a larger file is not one.
constexpr size_t kMostSheetBytes = 1 << 20;
// libcdio reads sheets with fgets into buffers of these sizes, so a longer
// line reaches its parser in pieces, each parsed as a line of its own.
constexpr size_t kCueLineBytes = 4096;
constexpr size_t kTocLineBytes = 512;
constexpr std::string_view kWordBreaks = " \t\n\r";
constexpr std::string_view kNameBreaks = "\"\t\n\r";

enum class ImageKind { kCue, kBin, kToc, kNrg, kOther };

ImageKind KindOfImage(const std::string& image) {
  if (image.size() < 4 || image[image.size() - 4] != '.') return ImageKind::kOther;
  std::string ext = image.substr(image.size() - 3);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "cue") return ImageKind::kCue;
  if (ext == "bin") return ImageKind::kBin;
  if (ext == "toc") return ImageKind::kToc;
  if (ext == "nrg") return ImageKind::kNrg;
  return ImageKind::kOther;
}

// libcdio's other half of a cue/bin pair: the extension swapped, all lower
// or all upper case; none for a mixed-case one (libcdio opens nothing then).
std::optional<std::string> Partner(const std::string& image, std::string_view from, std::string_view to) {
  const std::string ext = image.substr(image.size() - 3);
  std::string upper_from(from), upper_to(to);
  for (char& c : upper_from) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : upper_to) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext == from) return image.substr(0, image.size() - 3) + std::string(to);
  if (ext == upper_from) return image.substr(0, image.size() - 3) + upper_to;
  return std::nullopt;
}

// fgets pieces of at most `buffer - 1` bytes, each ending after a newline or
// where the buffer is full, read as C strings (up to a NUL byte).
std::vector<std::string_view> SheetLines(std::string_view text, size_t buffer) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = std::min(text.size(), buffer - 1);
    const size_t newline = text.substr(0, end).find('\n');
    if (newline != std::string_view::npos) end = newline + 1;
    std::string_view line = text.substr(0, end);
    line = line.substr(0, line.find('\0'));
    lines.push_back(line);
    text.remove_prefix(end);
  }
  return lines;
}

// strtok: skips leading breaks, takes the word up to the next break and goes
// on after that break.
std::optional<std::string_view> NextWord(std::string_view* rest, std::string_view breaks) {
  const size_t start = rest->find_first_not_of(breaks);
  if (start == std::string_view::npos) {
    *rest = {};
    return std::nullopt;
  }
  const size_t end = rest->find_first_of(breaks, start);
  const std::string_view word = rest->substr(start, end == std::string_view::npos ? end : end - start);
  *rest = end == std::string_view::npos ? std::string_view() : rest->substr(end + 1);
  return word;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string Beside(const std::string& folder, std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  return folder + "/" + std::string(name);
}

// The name after each line's keyword, for the keywords given; a TOC line
// loses what follows "//" first.
std::vector<std::string> NamesAfter(std::string_view text, size_t line_bytes, bool comments,
                                    std::initializer_list<std::string_view> keywords) {
  std::vector<std::string> names;
  for (std::string_view line : SheetLines(text, line_bytes)) {
    if (comments) line = line.substr(0, line.find("//"));
    const std::optional<std::string_view> keyword = NextWord(&line, kWordBreaks);
    if (!keyword) continue;
    for (std::string_view k : keywords) {
      if (*keyword != k) continue;
      if (const std::optional<std::string_view> name = NextWord(&line, kNameBreaks)) names.emplace_back(*name);
    }
  }
  return names;
}

// Every file libcdio may open for the sheet.
std::vector<std::string> FilesOfSheet(const std::string& sheet, std::string_view text, bool toc) {
  const std::string folder = FolderOf(sheet);
  std::vector<std::string> files;
  if (toc) {
    for (const std::string& name : NamesAfter(text, kTocLineBytes, true, {"FILE", "AUDIOFILE", "DATAFILE"})) {
      files.push_back(name);
      files.push_back(Beside(folder, name));
    }
    return files;
  }
  for (const std::string& name : NamesAfter(text, kCueLineBytes, false, {"CDTEXTFILE", "FILE"})) {
    files.push_back(Beside(folder, name));
  }
  for (const std::string& name : CueFileNames(text)) files.push_back(Beside(folder, name));
  return files;
}

HRESULT CheckSheet(const std::string& sheet, bool toc) {
  std::string text;
  HRESULT hr = ReadRegularFile(sheet, kMostSheetBytes + 1, &text);
  if (FAILED(hr)) return hr;
  if (text.size() > kMostSheetBytes) return CDAUDIO_E_BAD_IMAGE;
  for (const std::string& file : FilesOfSheet(sheet, text, toc)) {
    if (KindOfFile(file) == FileKind::kOther) return CDAUDIO_E_IMAGE_MISSING;
  }
  return S_OK;
}

}  // namespace

HRESULT CheckImageFiles(const std::string& image) {
  RegularFile file;
  HRESULT hr = file.Open(image);
  if (FAILED(hr)) return hr;
  switch (KindOfImage(image)) {
    case ImageKind::kCue: {
      const std::optional<std::string> data = Partner(image, "cue", "bin");
      if (data && KindOfFile(*data) == FileKind::kOther) return CDAUDIO_E_IMAGE_MISSING;
      return CheckSheet(image, false);
    }
    case ImageKind::kBin: {
      const std::optional<std::string> sheet = Partner(image, "bin", "cue");
      if (!sheet) return S_OK;
      const FileKind kind = KindOfFile(*sheet);
      if (kind == FileKind::kMissing) return S_OK;
      if (kind == FileKind::kOther) return CDAUDIO_E_IMAGE_MISSING;
      return CheckSheet(*sheet, false);
    }
    case ImageKind::kToc: return CheckSheet(image, true);
    case ImageKind::kNrg:
    case ImageKind::kOther: return S_OK;
  }
  return S_OK;
}

}  // namespace vantrel::cdaudio
