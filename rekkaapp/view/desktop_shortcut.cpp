#include "rekkaapp/view/desktop_shortcut.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "rekkaapp/view/page_address.h"

namespace rekkaapp {

namespace {

// A value of a desktop entry: backslash and line ends escaped.
std::string EntryValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// One argument of Exec: quoted, with the characters that quoting leaves
// special escaped, and "%" doubled (field codes).
std::string ExecArgument(const std::string& arg) {
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string DesktopEntryText(const std::string& title, const std::string& address,
                             const std::string& program) {
  return "[Desktop Entry]\nType=Application\nName=" + EntryValue(title) +
         "\nExec=" + EntryValue(ExecArgument(program) + " " + ExecArgument(address)) +
         "\nIcon=media-optical-audio\nTerminal=false\n";
}

std::string ShortcutPath(const std::string& desktop_dir, const std::string& title) {
  std::string path = desktop_dir;
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path += '/';
  return path + FileNameOfTitle(title) + ".desktop";
}

std::string ShortcutTitle(const std::string& page_title, const std::string& address) {
  const std::string letter = LetterOfPage(address);
  if (letter.empty()) return page_title;
  const std::string shown = letter == "digits" ? "0-9" : letter == "other" ? "Other" : letter;
  return page_title + " - " + shown;
}

std::string FreeShortcutPath(const std::string& desktop_dir, const std::string& title,
                             const std::string& contents) {
  std::string path = ShortcutPath(desktop_dir, title);
  for (int n = 2; n < 1000; ++n) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return path;
    const std::string there((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (there == contents) return path;
    path = ShortcutPath(desktop_dir, title + " (" + std::to_string(n) + ")");
  }
  return path;
}

bool WriteDesktopShortcut(const std::string& path, const std::string& contents) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << contents;
    out.close();
    if (!out) return false;
  }
  return chmod(path.c_str(), 0755) == 0;
}

}  // namespace rekkaapp
