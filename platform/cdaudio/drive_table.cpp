#include "platform/cdaudio/drive_table.h"

#include <cdio/cdio.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/cdaudio/cdio_session.h"

namespace vantrel::cdaudio {
namespace {

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : canonical.string();
}

}  // namespace

void DriveTable::DetectDrives() {
  QuietCdioLog();
  std::vector<std::string> found;
  char** list = cdio_get_devices(DRIVER_DEVICE);
  for (char** p = list; p != nullptr && *p != nullptr; ++p) {
    // /dev/cdrom and /dev/sr0 are often one drive.
    const std::string device = Canonical(*p);
    if (std::find(found.begin(), found.end(), device) == found.end()) found.push_back(device);
  }
  if (list != nullptr) cdio_free_device_list(list);
  SetDrives(found);
}

void DriveTable::SetDrives(const std::vector<std::string>& devices) {
  devices_.assign(devices.begin(),
                  devices.begin() + static_cast<long>(std::min<size_t>(devices.size(), kMaxDrives)));
  const size_t room = kMaxDrives - devices_.size();
  if (images_.size() > room) images_.resize(room);
}

std::optional<int> DriveTable::AddImage(const std::string& image_path) {
  const std::string image = Canonical(image_path);
  const auto it = std::find(images_.begin(), images_.end(), image);
  if (it != images_.end()) return static_cast<int>(devices_.size() + static_cast<size_t>(it - images_.begin()));
  if (devices_.size() + images_.size() >= kMaxDrives) return std::nullopt;
  images_.push_back(image);
  doors_.emplace(image, std::make_shared<std::atomic<bool>>(false));
  return static_cast<int>(devices_.size() + images_.size() - 1);
}

void DriveTable::RemoveImages() {
  images_.clear();
  doors_.clear();
}

std::shared_ptr<std::atomic<bool>> DriveTable::ImageDoor(const std::string& image_path) const {
  const auto it = doors_.find(Canonical(image_path));
  return it == doors_.end() ? nullptr : it->second;
}

std::vector<DriveEntry> DriveTable::Entries() const {
  std::vector<DriveEntry> entries;
  int number = 0;
  for (const std::string& device : devices_) {
    entries.push_back({number, static_cast<char>('A' + number), DriveKind::kDrive, device});
    ++number;
  }
  for (const std::string& image : images_) {
    entries.push_back({number, static_cast<char>('A' + number), DriveKind::kImage, image});
    ++number;
  }
  return entries;
}

std::optional<DriveEntry> DriveTable::Find(int number) const {
  const std::vector<DriveEntry> entries = Entries();
  if (number < 0 || number >= static_cast<int>(entries.size())) return std::nullopt;
  return entries[static_cast<size_t>(number)];
}

std::optional<DriveEntry> DriveTable::Resolve(const std::string& name) const {
  if (name.empty()) return std::nullopt;
  const bool letter_form = std::isalpha(static_cast<unsigned char>(name[0])) &&
                           (name.size() == 1 || (name.size() == 2 && name[1] == ':'));
  if (letter_form) return Find(std::toupper(static_cast<unsigned char>(name[0])) - 'A');
  if (std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    if (name.size() > 2) return std::nullopt;
    return Find(std::atoi(name.c_str()));
  }
  const std::string path = Canonical(name);
  for (const DriveEntry& entry : Entries()) {
    if (entry.path == path) return entry;
  }
  return std::nullopt;
}

std::string DriveTable::Label(const DriveEntry& entry) {
  return std::string(1, entry.letter) + ": (" + entry.path + ")";
}

}  // namespace vantrel::cdaudio
