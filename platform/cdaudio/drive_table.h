// The drives of this machine under the numbers and letters the player uses
// (0 = A:, 1 = B:, ...): the CD drives libcdio detects, in the order it lists
// them, followed by virtual drives holding a disc image (named on a command
// line or in the settings). Wherever a person reads a letter, Label shows the
// device path beside it.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::cdaudio {

enum class DriveKind { kDrive, kImage };

struct DriveEntry {
  int number = 0;
  char letter = 'A';
  DriveKind kind = DriveKind::kDrive;
  std::string path;  // device path or image file
};

inline constexpr int kMaxDrives = 26;

class DriveTable {
 public:
  // Replaces the detected drives with libcdio's list of CD drives; virtual
  // image drives stay after them.
  void DetectDrives();
  // Sets the detected drives by hand (tests, or a platform list).
  void SetDrives(const std::vector<std::string>& devices);

  // Adds a virtual drive for an image and returns its number; an image
  // already in the table keeps its drive. nullopt when all letters are taken.
  std::optional<int> AddImage(const std::string& image_path);
  void RemoveImages();

  // The door of an image drive, shared by every device opened on it: open
  // or closed as it was last left, for the life of the process (an ejected
  // image stays out after the device was closed and opened again). nullptr
  // for a path that is not an image drive of the table.
  std::shared_ptr<std::atomic<bool>> ImageDoor(const std::string& image_path) const;

  std::vector<DriveEntry> Entries() const;
  std::optional<DriveEntry> Find(int number) const;
  // The drive named by a letter ("D", "d:", "D:"), a number, or a device or
  // image path already in the table.
  std::optional<DriveEntry> Resolve(const std::string& name) const;

  // "D: (/dev/sr0)".
  static std::string Label(const DriveEntry& entry);

 private:
  std::vector<std::string> devices_;
  std::vector<std::string> images_;
  std::map<std::string, std::shared_ptr<std::atomic<bool>>> doors_;  // by image path
};

}  // namespace vantrel::cdaudio
