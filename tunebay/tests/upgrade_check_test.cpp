// The upgrade check against a local HTTP server serving newer, equal, older,
// broken, huge, endless and failing feeds; the schedule; what the person is
// told and when the time of the check is kept.
#include "tunebay/upgrade_check.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "tunebay/registry_settings.h"
#include "tunebay/tests/engine_fixture.h"
#include "tunelib/cddb/lookup.h"

extern char** environ;

namespace tunebay {
namespace {

// feed_server.py as a child process; it ends when its standard input closes.
class FeedServer {
 public:
  FeedServer() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char python[] = "/usr/bin/python3";
    char script[] = FEED_SERVER_SCRIPT;
    char* argv[] = {python, script, nullptr};
    if (posix_spawn(&pid_, python, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_fd_ = in[1];
    FILE* answer = fdopen(out[0], "r");
    if (answer == nullptr || std::fscanf(answer, "port %d", &port_) != 1) port_ = 0;
    if (answer != nullptr) std::fclose(answer);
  }
  ~FeedServer() {
    if (stdin_fd_ >= 0) close(stdin_fd_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int port_ = 0;
};

constexpr uint32_t kOwn3005 = 0x03000005;  // 3.0.0.5
constexpr int kNow = 946684800;             // the fixture's manual clock

class UpgradeCheck : public testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    ASSERT_GT(server_.port(), 0);
    store_->SetSetting("Internet\\CDDBTimeout", 3);
    StartEngine();
    engine_->setOwnVersion(kOwn3005);
  }
  HRESULT Check(const std::string& path, bool asked) {
    SetRegistryString("General", kUpgradeFeedKey, server_.Url(path));
    return engine_->RunUpgradeCheck(asked);
  }
  FeedServer server_;
};

TEST_F(UpgradeCheck, FeedsGiveTheirResultAndACompletedCheckIsRecorded) {
  struct Case {
    const char* path;
    HRESULT result;
    bool recorded;
  } cases[] = {
      {"/newer", kUpgradeAvailable, true},
      {"/equal", kNoUpgrade, true},
      {"/older", kNoUpgrade, true},
      {"/broken", kNoUpgrade, true},            // no version line: no upgrade
      {"/huge", kUpgradeAvailable, true},       // only the leading text is read
      {"/endless", kUpgradeAvailable, true},    // and the transfer stops there
      {"/error", vantrel::cddb::kConnectionError, false},
  };
  for (const Case& c : cases) {
    SetRegistryInt("General", "LastUpgradeCheck", 7);
    EXPECT_EQ(Check(c.path, false), c.result) << c.path;
    EXPECT_EQ(GetRegistryInt("General", "LastUpgradeCheck", 0), c.recorded ? kNow : 7) << c.path;
  }
  // Automatic checks announce nothing but failures.
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"General connection error."});
}

TEST_F(UpgradeCheck, AnAskedCheckTellsTheOutcomeAndOpensThePageOnlyWhenConfirmed) {
  std::vector<std::string> opened;
  engine_->setOpenPage([&](const std::string& page) { return opened.push_back(page), false; });
  SetRegistryString("General", kUpgradePageKey, "https://download.example/");
  EXPECT_EQ(Check("/equal", true), kNoUpgrade);
  EXPECT_EQ(Check("/newer", true), kUpgradeAvailable);  // the fixture answers No
  EXPECT_TRUE(opened.empty());
  {
    testing::MessageCapture yes(MessageAnswer::kYes);
    EXPECT_EQ(Check("/newer", true), kUpgradeAvailable);
    EXPECT_EQ(yes.Ids().back(), 57353);  // the browser did not start
  }
  EXPECT_EQ(opened, std::vector<std::string>{"https://download.example/"});
  ASSERT_GE(messages_.Texts().size(), 2u);
  EXPECT_EQ(messages_.Texts()[0], "No upgrade is available at this time");
  // A question over Yes and No: it names no other button.
  EXPECT_EQ(messages_.Texts()[1], "Upgrade is available!\nGo to the download page now?");
  EXPECT_EQ(messages_.messages[1].buttons, MessageButtons::kYesNo);
}

TEST_F(UpgradeCheck, ARefusedConnectionShowsTheTransportsWordsAndKeepsTheLastCheck) {
  SetRegistryInt("General", "LastUpgradeCheck", 7);
  SetRegistryString("General", kUpgradeFeedKey, "http://127.0.0.1:1/feed");
  EXPECT_EQ(engine_->RunUpgradeCheck(true), vantrel::cddb::kConnectionError);
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_NE(messages_.Texts()[0], "General connection error.");  // curl's own words
  EXPECT_EQ(GetRegistryInt("General", "LastUpgradeCheck", 0), 7);
}

TEST_F(UpgradeCheck, WithoutAFeedAddressNothingIsAskedAndCheckNowSaysSo) {
  SetRegistryInt("General", "LastUpgradeCheck", 0);  // long due
  engine_->ScheduleUpgradeCheck();
  Idle();
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_EQ(engine_->RunUpgradeCheck(true), vantrel::cddb::kConnectionError);
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_NE(messages_.Texts()[0].find("Release feed address"), std::string::npos);
  EXPECT_EQ(GetRegistryInt("General", "LastUpgradeCheck", -1), 0);
}

TEST(UpgradeSchedule, DueAfterTheDaysBetweenChecks) {
  constexpr int64_t kDay = 86400;
  struct Case {
    int auto_check, days;
    int64_t last;
    bool due;
  } cases[] = {
      {1, 15, kNow - 15 * kDay, true},
      {1, 15, kNow - 15 * kDay + 3600, false},  // 14 days 23 hours
      {0, 15, 0, false},
      {1, 0, 0, false},
      {1, 1000, 0, false},
      {1, 15, 0, true},  // never checked
  };
  for (const Case& c : cases) EXPECT_EQ(UpgradeCheckDue(c.auto_check, c.days, c.last, kNow), c.due) << c.last;
}

TEST(UpgradeFeed, VersionComparison) {
  EXPECT_EQ(CompareWithFeed("Version=3.1", kOwn3005), kUpgradeAvailable);
  EXPECT_EQ(CompareWithFeed("Version=3.0\n", kOwn3005), kNoUpgrade);
  EXPECT_EQ(CompareWithFeed("Version=2.9", kOwn3005), kNoUpgrade);
  EXPECT_EQ(CompareWithFeed("Version=300.1", kOwn3005), kNoUpgrade);  // out of range
  EXPECT_EQ(CompareWithFeed(" Version=9.9", kOwn3005), kNoUpgrade);
  EXPECT_EQ(CompareWithFeed("", kOwn3005), kNoUpgrade);
}

}  // namespace
}  // namespace tunebay
