// One browser per session: a second start of the real program hands its
// catalogue, disc or page over to the first and ends; the socket between
// them takes nothing but well-formed requests.
#include "rekkaapp/app/browser_instance.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include "rekkaapp/tests/browser_fixture.h"
#include "rekkaapp/tests/private_runtime_dir.h"

namespace rekkaapp {
namespace {

using testing::BrowserTest;

class BrowserInstanceTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    ASSERT_EQ(first_.Claim(), BrowserInstance::Role::kFirst);
    first_.set_request_handler([this](const HandOverRequest& r) { requests_.push_back(r); });
    first_.SetReady(true);
  }

  testing::PrivateRuntimeDir runtime_;
  BrowserInstance first_;
  std::vector<HandOverRequest> requests_;
};

TEST_F(BrowserInstanceTest, SecondStartHandsItsRequestToTheFirstAndEnds) {
  struct Case {
    QStringList args;
    QString file;
    uint32_t entry;
    QString page;
  };
  const QString here = QString::fromStdString(dir_);
  const Case cases[] = {
      {{"/entry:1a2b3c4d"}, "", 0x1a2b3c4d, ""},
      // A relative name is the second start's: it reaches the first whole.
      {{"/entry:00000002", "my discs.rkc"}, here + "/my discs.rkc", 2, ""},
      {{"rekka:/m/a.rkc?disc=00000001"}, "", 0, "rekka:/m/a.rkc?disc=00000001"},
      {{"/nodefault"}, "", 0, ""},
      // A print request is not carried out by the running browser.
      {{"/p", "other.rkc"}, "", 0, ""},
  };
  for (const Case& c : cases) {
    requests_.clear();
    QProcess second;
    second.setWorkingDirectory(here);
    second.start(REKKAAPP_PATH, c.args);
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }))
        << c.args.join(' ').toStdString();
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_EQ(requests_.size(), 1u) << c.args.join(' ').toStdString();
    EXPECT_EQ(requests_[0].file, c.file);
    EXPECT_EQ(requests_[0].entry, c.entry);
    EXPECT_EQ(requests_[0].page, c.page);
  }
}

TEST_F(BrowserInstanceTest, RequestsWaitForTheWindowAndAreThenAppliedInTheOrderTheyCame) {
  first_.SetReady(false);
  std::vector<std::unique_ptr<QProcess>> seconds;
  for (int i = 1; i <= 3; ++i) {
    seconds.push_back(std::make_unique<QProcess>());
    seconds.back()->start(REKKAAPP_PATH, {QStringLiteral("/entry:%1").arg(i)});
    ASSERT_TRUE(WaitFor([&] { return first_.pending() == i; }));
  }
  // Held, not lost: the second starts wait for their answer.
  EXPECT_TRUE(requests_.empty());
  for (auto& second : seconds) EXPECT_EQ(second->state(), QProcess::Running);
  first_.SetReady(true);
  ASSERT_EQ(requests_.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(requests_[i].entry, i + 1);
  for (auto& second : seconds) {
    ASSERT_TRUE(WaitFor([&] { return second->state() == QProcess::NotRunning; }));
    EXPECT_EQ(second->exitCode(), 0);
  }
}

TEST_F(BrowserInstanceTest, OnlyTheUserReachesTheSocketAndOnlyWellFormedRequestsAreTaken) {
  // Only the user reaches the socket: it sits in the private lock folder
  // and opens to no one else.
  const QString path = BrowserInstance::SocketPath();
  EXPECT_EQ(QFileInfo(path).path(), qEnvironmentVariable("XDG_RUNTIME_DIR") + "/vantrel");
  struct stat st {};
  ASSERT_EQ(stat(path.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  const QByteArray cases[] = {
      QByteArray(kMaxHandOverLine + 100, 'x'),  // no line break within the limit
      "show " + QByteArray(kMaxHandOverLine, 'a') + "\n",
      "open 1 a b\n",
      "show 1 a\n",
      "show 1 a b c\n",
      "show 123456789 a b\n",
      "show zz a b\n",
      "show 1 a%2 b\n",
      "show 1 a%00b \n",
      "show 1 a/b \n",  // a path that is not percent-encoded
  };
  for (const QByteArray& bytes : cases) {
    QLocalSocket stranger;
    stranger.connectToServer(BrowserInstance::SocketPath());
    ASSERT_TRUE(stranger.waitForConnected(1000));
    stranger.write(bytes);
    stranger.flush();
    EXPECT_TRUE(WaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }))
        << bytes.left(40).toStdString();
    EXPECT_EQ(stranger.readAll(), QByteArray()) << bytes.left(40).toStdString();
  }
  EXPECT_TRUE(requests_.empty());

  // The browser still takes a request after them.
  QProcess second;
  second.start(REKKAAPP_PATH, {"/entry:5"});
  ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].entry, 5u);
}

TEST(HandOverRequestTest, NamesWithSpacesLineBreaksAndPercentSignsComeThroughWhole) {
  const HandOverRequest cases[] = {
      {"/home/me/my discs\n100% live.rkc", 0xffffffff, ""},
      {"", 0, "rekka:/srv/a b.rkc?disc=0000002a&track=1"},
      {"/home/me/Plattensammlung \xc3\xa4\xc3\xb6.rkc", 7, ""},
  };
  for (const HandOverRequest& c : cases) {
    QByteArray line = EncodeHandOver(c);
    ASSERT_TRUE(line.endsWith('\n'));
    line.chop(1);
    EXPECT_FALSE(line.contains('\n'));
    HandOverRequest back;
    ASSERT_TRUE(DecodeHandOver(line, &back)) << line.toStdString();
    EXPECT_EQ(back.file, c.file);
    EXPECT_EQ(back.entry, c.entry);
    EXPECT_EQ(back.page, c.page);
  }
}

}  // namespace
}  // namespace rekkaapp
