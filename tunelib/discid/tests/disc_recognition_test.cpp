#include "tunelib/discid/disc_recognition.h"

#include <gtest/gtest.h>

#include "platform/cdaudio/device_manager.h"
#include "platform/cdaudio/tests/disc_fixture.h"
#include "tunelib/mcilib/mcilib.h"

namespace cd = vantrel::cdaudio;

namespace {

class RecognitionTest : public ::testing::Test {
 protected:
  void Insert(const std::string& description) {
    const std::string cue = cd::test::WriteImage(folder_, "disc", description);
    ASSERT_EQ(CdOpen(*cd::DeviceManager::Instance().drives().AddImage(cue)), S_OK);
  }
  void TearDown() override {
    CdClose();
    cd::DeviceManager::Instance().drives().RemoveImages();
  }
  cd::test::TempFolder folder_;
};

TEST_F(RecognitionTest, MixedDiscKeepsItsDataTrackInTheTable) {
  Insert("track silence 4\ntrack silence 5\ntrack data 6\n");
  RecognizedDisc disc;
  ASSERT_EQ(RecognizeDisc(&disc), S_OK);
  EXPECT_TRUE(disc.has_audio);
  EXPECT_TRUE(disc.has_data_track);
  EXPECT_EQ(disc.table.track_count, 3);
  EXPECT_EQ(std::vector<bool>(disc.table.audio, disc.table.audio + 3), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(std::vector<int>(disc.table.frame_offsets, disc.table.frame_offsets + 4),
            (std::vector<int>{150, 450, 825, 1275}));
  EXPECT_EQ(disc.table.disc_seconds, 17);
  EXPECT_EQ(disc.table.disc_id, (2u + 6u + 2u) << 24 | 15u << 8 | 3u);
  EXPECT_EQ(TrackTimeField(disc.table, 2), -1);
  EXPECT_EQ(disc.table.media_id, 0x200u + 0x600u + 0xB00u);
}

TEST_F(RecognitionTest, DataOnlyDiscIsNoDisc) {
  Insert("track data 10\ntrack data 5\n");
  RecognizedDisc disc;
  EXPECT_EQ(RecognizeDisc(&disc), S_FALSE);
  EXPECT_FALSE(disc.has_audio);
  EXPECT_EQ(disc.table.disc_id, 0u);
}

TEST_F(RecognitionTest, OpenDoorIsNoDisc) {
  Insert("track silence 4\n");
  ASSERT_EQ(CdEject(nullptr), S_OK);
  RecognizedDisc disc;
  EXPECT_EQ(RecognizeDisc(&disc), S_FALSE);
}

}  // namespace
