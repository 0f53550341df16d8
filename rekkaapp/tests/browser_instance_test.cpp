// One browser per session: a second start of the real program hands its
// disc over to the first and ends.
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>

#include "rekkaapp/app/browser_instance.h"
#include "rekkaapp/tests/browser_fixture.h"

namespace rekkaapp {
namespace {

using testing::BrowserTest;

TEST_F(BrowserTest, SecondStartHandsItsEntryToTheFirstAndEnds) {
  BrowserInstance first;
  ASSERT_EQ(first.Claim(), BrowserInstance::Role::kFirst);
  QSignalSpy requests(&first, &BrowserInstance::requestReceived);

  QProcess second;
  second.start(REKKAAPP_PATH, {"/entry:1a2b3c4d", "/tmp/ignored.rkc"});
  ASSERT_TRUE(WaitFor([&] { return requests.count() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(requests.at(0).at(0).toUInt(), 0x1a2b3c4du);
  EXPECT_TRUE(requests.at(0).at(1).toString().isEmpty());

  QProcess page;
  page.start(REKKAAPP_PATH, {"rekka:/m/a.rkc?disc=00000001"});
  ASSERT_TRUE(WaitFor([&] { return requests.count() == 2; }));
  EXPECT_EQ(requests.at(1).at(1).toString(), "rekka:/m/a.rkc?disc=00000001");
  page.waitForFinished(5000);

  // A line that is no request is dropped without an answer.
  QLocalSocket stranger;
  stranger.connectToServer(BrowserInstance::SocketPath());
  ASSERT_TRUE(stranger.waitForConnected(1000));
  stranger.write(QByteArray(20000, 'x'));
  stranger.waitForBytesWritten(1000);
  WaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; });
  EXPECT_EQ(requests.count(), 2);
}

TEST_F(BrowserTest, SecondStartWithoutADiscOnlyBringsTheFirstForward) {
  BrowserInstance first;
  ASSERT_EQ(first.Claim(), BrowserInstance::Role::kFirst);
  QSignalSpy requests(&first, &BrowserInstance::requestReceived);
  QProcess second;
  second.start(REKKAAPP_PATH, {"/nodefault"});
  ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }));
  EXPECT_EQ(second.exitCode(), 0);
  // Without a disc or page it only asks the first to come forward.
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests.at(0).at(0).toUInt(), 0u);
}

}  // namespace
}  // namespace rekkaapp
