#include "platform/cdaudio/drive_table.h"

#include <gtest/gtest.h>

namespace vantrel::cdaudio {
namespace {

TEST(DriveTable, ImagesFollowTheDetectedDrivesUnderLettersFromA) {
  DriveTable table;
  table.SetDrives({"/dev/sr0", "/dev/sr1"});
  EXPECT_EQ(table.AddImage("/tmp/one.cue"), 2);
  EXPECT_EQ(table.AddImage("/tmp/two.cue"), 3);
  EXPECT_EQ(table.AddImage("/tmp/./one.cue"), 2);  // the same image keeps its drive

  const auto entries = table.Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].letter, 'A');
  EXPECT_EQ(entries[3].letter, 'D');
  EXPECT_EQ(entries[3].kind, DriveKind::kImage);
  EXPECT_EQ(DriveTable::Label(entries[1]), "B: (/dev/sr1)");

  EXPECT_EQ(table.Resolve("c:")->path, "/tmp/one.cue");
  EXPECT_EQ(table.Resolve("D")->number, 3);
  EXPECT_EQ(table.Resolve("1")->path, "/dev/sr1");
  EXPECT_EQ(table.Resolve("/tmp/two.cue")->letter, 'D');
  EXPECT_FALSE(table.Resolve("E:").has_value());
  EXPECT_FALSE(table.Resolve("99").has_value());
  EXPECT_FALSE(table.Find(-1).has_value());
}

TEST(DriveTable, RunsOutOfLettersAtZ) {
  DriveTable table;
  for (int i = 0; i < kMaxDrives; ++i) {
    EXPECT_EQ(table.AddImage("/tmp/disc" + std::to_string(i) + ".cue"), i);
  }
  EXPECT_FALSE(table.AddImage("/tmp/one-too-many.cue").has_value());
  EXPECT_EQ(table.Entries().back().letter, 'Z');
}

}  // namespace
}  // namespace vantrel::cdaudio
