#include "rekkaapp/app/command_line.h"

#include <strings.h>


namespace rekkaapp {

namespace {

// "-flag" or "/flag"; an absolute path such as /home/me/default.rkc starts
// with a slash too, so a flag after "/" holds no further slash.
bool IsFlag(const std::string& arg) {
  if (arg.size() < 2) return false;
  if (arg[0] == '-') return true;
  return arg[0] == '/' && arg.find('/', 1) == std::string::npos;
}

bool SameWord(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

bool StartsWithWord(const std::string& a, const char* prefix) {
  return strncasecmp(a.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

// Up to eight hexadecimal digits after "entry:"; anything else ends them.
uint32_t ParseEntryId(const std::string& digits) {
  uint32_t id = 0;
  for (size_t i = 0; i < digits.size() && i < 8; ++i) {
    char c = digits[i];
    int v = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (v < 0) break;
    id = id << 4 | static_cast<uint32_t>(v);
  }
  return id;
}

// The flags by which the shell asks a document program for something other
// than opening a document.
bool IsOtherShellCommand(const std::string& flag) {
  static const char* const kFlags[] = {"p",        "pt",       "dde",       "unregister",
                                       "unregserver", "register", "regserver", "embedding",
                                       "automation"};
  for (const char* f : kFlags) {
    if (SameWord(flag, f)) return true;
  }
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

BrowserCommandLine ParseBrowserCommandLine(const std::vector<std::string>& args) {
  BrowserCommandLine line;
  bool other_command = false;
  for (const std::string& arg : args) {
    if (!IsFlag(arg)) {
      if (line.file.empty()) {
        if (arg.rfind("rekka:", 0) == 0) {
          line.page = arg;
          line.file = CataloguePathOfPage(arg);
        } else {
          line.file = arg;
        }
      }
      continue;
    }
    std::string flag = arg.substr(1);
    if (SameWord(flag, "nodefault")) {
      line.no_default = true;
    } else if (StartsWithWord(flag, "entry:")) {
      line.entry = ParseEntryId(flag.substr(6));
    } else if (IsOtherShellCommand(flag)) {
      other_command = true;
    }
    // Any other flag is ignored, as document programs do.
  }
  if (other_command) {
    line.shell = ShellCommand::kUnsupported;
  } else if (!line.file.empty()) {
    line.shell = ShellCommand::kOpen;
  }
  return line;
}

void ApplyDefaultDatabase(BrowserCommandLine* line, const std::string& default_path) {
  if (line->shell == ShellCommand::kNew && !line->no_default && !default_path.empty()) {
    line->shell = ShellCommand::kOpen;
    line->file = default_path;
  }
}

std::string CataloguePathOfPage(const std::string& page) {
  if (page.rfind("rekka:", 0) != 0) return {};
  size_t query = page.find('?', 6);
  std::string coded = page.substr(6, query == std::string::npos ? std::string::npos : query - 6);
  std::string path;
  for (size_t i = 0; i < coded.size(); ++i) {
    if (coded[i] == '%' && i + 2 < coded.size() && HexDigit(coded[i + 1]) >= 0 &&
        HexDigit(coded[i + 2]) >= 0) {
      path += static_cast<char>(HexDigit(coded[i + 1]) * 16 + HexDigit(coded[i + 2]));
      i += 2;
    } else {
      path += coded[i];
    }
  }
  return path;
}

}  // namespace rekkaapp
