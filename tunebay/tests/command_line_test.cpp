// The command line: flags, the catalogue option, and every form of target.
#include "tunebay/command_line.h"

#include <gtest/gtest.h>

namespace tunebay {
namespace {

// Flags may begin with a slash or a dash. A path also begins with a slash, so an argument counts
// as a flag only if its name is known; "/home/ann/disc.cue" becomes the target. The unknown
// "-frobnicate" is passed over and not taken for one. Autorun hides the logo too.
TEST(CommandLine, FlagsAreCaseBlindAndPathsThatLookLikeFlagsArePlain) {
  const CommandLine line = ParseCommandLine({"/NoLogo", "-WIZARD", "/db:/home/ann/My Discs.rkc",
                                             "-frobnicate", "/home/ann/disc.cue"});
  EXPECT_FALSE(line.show_logo);
  EXPECT_TRUE(line.wizard);
  EXPECT_FALSE(line.autorun);
  EXPECT_EQ(line.catalogue_path, "/home/ann/My Discs.rkc");
  EXPECT_EQ(line.target, "/home/ann/disc.cue");
  const CommandLine autorun = ParseCommandLine({"/autorun", "D:\\", "-DB:x.rkc"});
  EXPECT_TRUE(autorun.autorun);
  EXPECT_FALSE(autorun.show_logo);
  EXPECT_EQ(autorun.target, "D:\\");
  EXPECT_EQ(autorun.catalogue_path, "x.rkc");
  EXPECT_TRUE(ParseCommandLine({}).show_logo);
}

// Drive and track are counted from 0, and -1 means not named or not found. D is 3 counting from A,
// TRACK03 is 2, and sr1 is the second entry of the table.
TEST(CommandLine, TargetsNameADriveAndATrack) {
  vantrel::cdaudio::DriveTable drives;
  drives.SetDrives({"/dev/sr0", "/dev/sr1"});
  struct Case {
    const char* target;
    int drive, track;
  } cases[] = {
      {"D:\\TRACK03.CDA", 3, 2},
      {"d:\\track3.cda", 3, 2},
      {"D:\\", 3, -1},
      {"cdda://sr1/Track%2004.wav", 1, 3},
      {"cdda://sr0", 0, -1},
      {"/dev/sr1", 1, -1},
      {"cdda://sr7/Track%2001.wav", -1, -1},
      {"notes.txt", -1, -1},
      {"", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const PlayTarget target = ResolvePlayTarget(c.target, &drives);
    EXPECT_EQ(target.drive, c.drive);
    EXPECT_EQ(target.track, c.track);
  }
  EXPECT_EQ(ResolvePlayTarget("cdda://sr1/Track%2004.wav", &drives).path, "/dev/sr1");
}

// The image is added behind the real drives: with one drive at 0 it gets 1.
TEST(CommandLine, ADiscImageGetsAVirtualDrive) {
  vantrel::cdaudio::DriveTable drives;
  drives.SetDrives({"/dev/sr0"});
  const PlayTarget target = ResolvePlayTarget("/tmp/Some Disc.CUE", &drives);
  EXPECT_EQ(target.drive, 1);
  EXPECT_EQ(target.track, -1);
  EXPECT_EQ(target.path, "/tmp/Some Disc.CUE");
  EXPECT_TRUE(IsDiscImageName("a.nrg"));
  EXPECT_TRUE(IsDiscImageName("a.toc"));
  // Only the last extension counts, here ".bin".
  EXPECT_FALSE(IsDiscImageName(".cue.bin"));
}

}  // namespace
}  // namespace tunebay
