#include "tunelib/mcilib/mcilib.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/device_manager.h"
#include "platform/cdaudio/tests/disc_fixture.h"

namespace cd = vantrel::cdaudio;

namespace {

std::vector<std::string> g_asserts;
void RecordAssert(const char* message) { g_asserts.emplace_back(message); }

class McilibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_asserts.clear();
    previous_hook_ = SetCdAssertHook(RecordAssert);
    cd::OutputConfig output;
    const std::string wav = folder_.File("out.wav");
    output.make_sink = [wav] { return cd::MakeWavSink(wav); };
    output.make_pacer = [this] { return pacer_; };
    cd::DeviceManager::Instance().SetOutput(output);
    cue_ = cd::test::WriteImage(folder_, "mixed",
                                "track pattern 2\ntrack pattern 1.5\ntrack data 1\n");
    drive_ = *cd::DeviceManager::Instance().drives().AddImage(cue_);
  }
  void TearDown() override {
    if (open_) CdClose();
    cd::DeviceManager::Instance().drives().RemoveImages();
    cd::DeviceManager::Instance().SetOutput(cd::OutputFromEnvironment());
    SetCdAssertHook(previous_hook_);
  }
  void OpenDrive() {
    ASSERT_EQ(CdOpen(drive_), S_OK);
    open_ = true;
  }

  cd::test::TempFolder folder_;
  std::shared_ptr<cd::StepPacer> pacer_ = std::make_shared<cd::StepPacer>();
  std::string cue_;
  int drive_ = 0;
  bool open_ = false;
  CdAssertHook previous_hook_ = nullptr;
};

TEST_F(McilibTest, EveryFunctionChecksTheOpenStateWithItsNumber) {
  uint32_t a = 0, b = 0, c = 0;
  int n = 0;
  char text[16];
  const std::pair<std::function<void()>, int> checks[] = {
      {[&] { CdPlay(0, 0, nullptr); }, 51},      {[&] { CdStop(nullptr); }, 83},
      {[&] { CdEject(nullptr); }, 94},           {[&] { CdCloseDoor(nullptr); }, 105},
      {[&] { CdClose(); }, 116},                 {[&] { CdGetStatus(&a, &b, &c); }, 128},
      {[&] { CdGetIdentity(text, 15); }, 248},   {[&] { CdGetTrackType(0, &a); }, 360},
      {[&] { CdGetToc(&n, &a); }, 376},
  };
  for (const auto& [call, number] : checks) {
    g_asserts.clear();
    call();
    EXPECT_EQ(g_asserts, std::vector<std::string>{"ASSERT: MCILIB (" + std::to_string(number) + ")"});
  }
}

TEST_F(McilibTest, OpeningADriveThatIsNotThereFailsAndLeavesTheModuleClosed) {
  EXPECT_EQ(CdOpen(25), cd::CDAUDIO_E_NO_DRIVE);
  EXPECT_EQ(CdOpen(-1), cd::CDAUDIO_E_NO_DRIVE);
  EXPECT_TRUE(g_asserts.empty());
  CdClose();
  EXPECT_EQ(g_asserts, std::vector<std::string>{"ASSERT: MCILIB (116)"});
}

TEST_F(McilibTest, ASecondOpenAssertsAndOpensAgain) {
  OpenDrive();
  EXPECT_EQ(CdOpen(drive_), S_OK);
  EXPECT_EQ(g_asserts, std::vector<std::string>{"ASSERT: MCILIB (17)"});
  int n = 0;
  uint32_t positions[100];
  EXPECT_EQ(CdGetToc(&n, positions), S_OK);
  EXPECT_EQ(CdClose(), S_OK);
  open_ = false;
  EXPECT_EQ(g_asserts.size(), 1u);
}

TEST_F(McilibTest, TableOfContentsHasMsfStartsAndTheLeadOutAndLeavesTmsfBehind) {
  OpenDrive();
  int n = 0;
  uint32_t positions[100] = {};
  ASSERT_EQ(CdGetToc(&n, positions), S_OK);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(positions[0], cd::PackMsf(0, 2, 0));
  EXPECT_EQ(positions[1], cd::PackMsf(0, 4, 0));
  EXPECT_EQ(positions[2], cd::PackMsf(0, 5, 37));
  EXPECT_EQ(positions[3], cd::PackMsf(0, 6, 37));
  uint32_t type = 0;
  ASSERT_EQ(CdGetTrackType(2, &type), S_OK);
  EXPECT_EQ(type, cd::kTrackOther);
  EXPECT_EQ(CdGetTrackType(3, &type), cd::CDAUDIO_E_OUT_OF_RANGE);

  uint32_t mode = 0, position = 0, length = 0;
  ASSERT_EQ(CdGetStatus(&mode, &position, &length), S_OK);
  EXPECT_EQ(mode, cd::kModeStopped);
  EXPECT_EQ(position, cd::PackTmsf(1, 0, 0, 0));  // TMSF again
  EXPECT_EQ(length, cd::PackMsf(0, 4, 37));
}

TEST_F(McilibTest, LeadOutIsStartPlusLengthFieldByField) {
  struct Case {
    uint32_t start, length, want;
  } cases[] = {
      {cd::PackMsf(45, 10, 70), cd::PackMsf(3, 20, 10), cd::PackMsf(48, 31, 5)},
      {cd::PackMsf(0, 59, 74), cd::PackMsf(0, 0, 1), cd::PackMsf(1, 0, 0)},
      {cd::PackMsf(250, 30, 0), cd::PackMsf(10, 30, 0), cd::PackMsf(5, 0, 0)},  // one byte of minutes
  };
  for (const Case& c : cases) EXPECT_EQ(CdAddMsf(c.start, c.length), c.want);
}

TEST_F(McilibTest, StatusWithTheDoorOpenLeavesPositionAndLengthAsTheyWere) {
  OpenDrive();
  ASSERT_EQ(CdEject(nullptr), S_OK);
  uint32_t mode = 0, position = 0xAAAAAAAA, length = 0xBBBBBBBB;
  ASSERT_EQ(CdGetStatus(&mode, &position, &length), S_OK);
  EXPECT_EQ(mode, cd::kModeDoorOpen);
  EXPECT_EQ(position, 0xAAAAAAAAu);
  EXPECT_EQ(length, 0xBBBBBBBBu);
  ASSERT_EQ(CdCloseDoor(nullptr), S_OK);
  ASSERT_EQ(CdGetStatus(&mode, &position, &length), S_OK);
  EXPECT_EQ(mode, cd::kModeStopped);
}

TEST_F(McilibTest, PlayWithNeitherFromNorToContinuesFromTheCurrentPosition) {
  OpenDrive();
  cd::NoticeQueue window;
  ASSERT_EQ(CdPlay(cd::PackTmsf(1, 0, 1, 0), 0, nullptr), S_OK);
  pacer_->Allow(30);
  ASSERT_TRUE(pacer_->WaitUntilWaiting());
  uint32_t mode = 0, position = 0, length = 0;
  ASSERT_EQ(CdGetStatus(&mode, &position, &length), S_OK);
  EXPECT_EQ(mode, cd::kModePlaying);
  EXPECT_EQ(position, cd::PackTmsf(1, 0, 1, 30));
  // Pause, then resume with neither position given.
  ASSERT_EQ(CdStop(nullptr), S_OK);
  ASSERT_EQ(CdPlay(0, 0, &window), S_OK);
  pacer_->Allow(100000);
  ASSERT_TRUE(window.WaitFor(std::chrono::seconds(20)));
  std::vector<uint32_t> codes;
  window.Drain([&](const cd::Notice& n) { codes.push_back(n.code); });
  EXPECT_EQ(codes, std::vector<uint32_t>{cd::kNoticeSuccessful});
  ASSERT_EQ(CdClose(), S_OK);
  open_ = false;
  // Played: from 0:01:00 of track 1 to the data track, in one piece.
  EXPECT_EQ(cd::test::FirstDifference(cd::test::ReadWavFrames(folder_.File("out.wav")),
                                      cd::test::PatternFrames(150 + 75, 412)),
            -1);
}

TEST_F(McilibTest, IdentityIsDecimalTextAndMustFitTheBuffer) {
  OpenDrive();
  char text[16];
  ASSERT_EQ(CdGetIdentity(text, 15), S_OK);
  EXPECT_STREQ(text, std::to_string(0x200 + 0x400 + 0x525).c_str());
  EXPECT_EQ(CdGetIdentity(text, 3), cd::CDAUDIO_E_BUFFER_TOO_SMALL);
  EXPECT_STREQ(text, "");
}

}  // namespace
