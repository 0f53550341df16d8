/*
 * Turns the program's arguments into settings and a target text, then turns that text into a
 * drive, a track index and a device path. ParseCommandLine needs no drive table. ResolvePlayTarget
 * tries the readings of a target in a fixed order: drive letter, cdda address, image name, then
 * whatever the drive table can resolve. Its result keeps -1 and an empty path for each part that
 * was not found.
 */
#include "tunebay/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tunebay {

namespace cd = vantrel::cdaudio;

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Returns false for an unknown name, so that the caller can still take the argument as a plain
// parameter. The comparison uses a lower-cased copy, but the catalogue path is cut from the
// original, because file names here depend on case.
bool ApplyFlag(const std::string& name, CommandLine* line) {
  const std::string lower = Lower(name);
  if (lower == "nologo") {
    line->show_logo = false;
  } else if (lower == "autorun") {
    line->autorun = true;
    line->show_logo = false;
  } else if (lower == "wizard") {
    line->wizard = true;
  } else if (lower.compare(0, 3, "db:") == 0) {
    line->catalogue_path = name.substr(3);
  } else {
    return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A "%" without two hex digits after it is kept as it stands: "Track%2003" gives "Track 03", while
// "50%" stays "50%".
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// "D:\TRACK03.CDA" and "D:\" (upper-cased first).
bool ParseTrackFile(const std::string& target, PlayTarget* out) {
  const std::string upper = Upper(target);
  char letter = 0;
  int number = 0;
  const int fields = std::sscanf(upper.c_str(), "%c:\\TRACK%d.CDA", &letter, &number);
  if (fields < 1 || letter < 'A' || letter > 'Z' || upper.size() < 2 || upper[1] != ':') return false;
  out->drive = letter - 'A';
  out->track = fields == 2 ? number - 1 : -1;
  return true;
}

// cdda://sr0/Track%2003.wav: the device's name, then the track's file.
bool ParseCddaAddress(const std::string& target, cd::DriveTable* drives, PlayTarget* out) {
  const std::string scheme = "cdda://";
  if (Lower(target.substr(0, scheme.size())) != scheme) return false;
  const std::string rest = PercentDecode(target.substr(scheme.size()));
  const size_t slash = rest.find('/');
  const std::string device = rest.substr(0, slash);
  if (device.empty()) return false;
  const std::string path = device[0] == '/' ? device : "/dev/" + device;
  const auto entry = drives->Resolve(path);
  if (!entry) return false;
  out->drive = entry->number;
  out->path = entry->path;
  if (slash != std::string::npos) {
    const std::string file = rest.substr(slash + 1);
    // The first digit starts the track number: "Track 03.wav" gives 3, stored as index 2. Without
    // a digit the track stays -1.
    const auto digit = std::find_if(file.begin(), file.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (digit != file.end()) out->track = std::atoi(&*digit) - 1;
  }
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    if ((arg[0] == '/' || arg[0] == '-') && ApplyFlag(arg.substr(1), &line)) continue;
    // An unknown name after "-" is dropped, whereas one after "/" falls through and becomes the
    // target, as "/dev/sr0" must.
    if (arg[0] == '-') continue;  // an unknown flag
    line.target = arg;
  }
  return line;
}

bool IsDiscImageName(const std::string& name) {
  const std::string lower = Lower(name);
  for (const char* ext : {".cue", ".toc", ".nrg"}) {
    const std::string e = ext;
    if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

PlayTarget ResolvePlayTarget(const std::string& target, cd::DriveTable* drives) {
  PlayTarget out;
  if (target.empty()) return out;
  if (ParseTrackFile(target, &out)) {
    // The drive number from the letter is kept even when the table has no such drive; just the
    // path stays empty then.
    if (const auto entry = drives->Find(out.drive)) out.path = entry->path;
    return out;
  }
  if (ParseCddaAddress(target, drives, &out)) return out;
  if (IsDiscImageName(target)) {
    if (const auto number = drives->AddImage(target)) {
      out.drive = *number;
      out.path = drives->Find(*number)->path;
    }
    return out;
  }
  if (const auto entry = drives->Resolve(target)) {
    out.drive = entry->number;
    out.path = entry->path;
  }
  return out;
}

}  // namespace tunebay
