// The drive's folder from a mount table, with the table's escapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tunebay/tray/drive_folder.h"

namespace tunebay::tray {
namespace {

TEST(DriveFolder, FindsTheMountPointOfTheDevice) {
  const std::string table = ::testing::TempDir() + "/mounts";
  std::ofstream(table) << "proc /proc proc rw 0 0\n"
                          "/dev/sr1 /media/user/OTHER iso9660 ro 0 0\n"
                          "/dev/sr0 /media/user/MY\\040DISC iso9660 ro,nosuid 0 0\n"
                          "garbage\n";
  EXPECT_EQ(MountPointOf("/dev/sr0", table), "/media/user/MY DISC");
  EXPECT_EQ(MountPointOf("/dev/sr1", table), "/media/user/OTHER");
  EXPECT_EQ(MountPointOf("/dev/sr2", table), "");
  EXPECT_EQ(MountPointOf("", table), "");
  EXPECT_EQ(MountPointOf("/dev/sr0", table + ".missing"), "");
}

}  // namespace
}  // namespace tunebay::tray
