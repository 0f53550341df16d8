#include "tunebay/tray/drive_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tunebay::tray {

namespace {

// "\040" and the like back to their characters.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    const bool octal = field[i] == '\\' && i + 3 < field.size() &&
                       field.find_first_not_of("01234567", i + 1) >= i + 4;
    if (octal) {
      out += static_cast<char>(std::strtol(field.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string Canonical(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string result(real);
  std::free(real);
  return result;
}

}  // namespace

std::string MountPointOf(const std::string& device, const std::string& mount_table) {
  if (device.empty()) return {};
  const std::string wanted = Canonical(device);
  std::ifstream table(mount_table);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string source, target;
    if (!(fields >> source >> target)) continue;
    source = Unescape(source);
    if (source == device || (source.front() == '/' && Canonical(source) == wanted)) return Unescape(target);
  }
  return {};
}

}  // namespace tunebay::tray
