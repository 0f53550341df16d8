// The folder of the disc in the player's drive, for the "Open" and
// "Explore" commands: on this platform a data disc is a mounted file system,
// so the folder is the drive's mount point.
#pragma once

#include <string>

namespace tunebay::tray {

// The mount point of a device in a mount table (the form of
// /proc/self/mounts, octal escapes for spaces and the like); symbolic links
// to the device count as the device. Empty when it is not mounted.
std::string MountPointOf(const std::string& device, const std::string& mount_table = "/proc/self/mounts");

}  // namespace tunebay::tray
