// Opening links through stand-in openers on PATH that record their argument
// vectors, and the texts of the error box.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "tunelib/kit/links/link_error.h"
#include "tunelib/kit/links/open_link.h"
#include "stand_in_desktop.h"

namespace {

class OpenLinkTest : public ::testing::Test {
 protected:
  QString Recorder(const QString& name, const QString& record, int exit_code) {
    return desktop_.Recorder(name, record, exit_code);
  }
  void Write(const QString& relative, const QByteArray& text) { desktop_.Write(relative, text); }
  QStringList Recorded(const QString& record) { return StandInDesktop::Recorded(record); }
  // A stand-in program in bin/ running a shell script body.
  void Script(const QString& name, const QString& body) {
    Write("bin/" + name, ("#!/bin/sh\n" + body).toLocal8Bit());
    QFile(desktop_.Path("bin/" + name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  static bool WaitUntil(const std::function<bool()>& done, int limit_ms = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit_ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    return done();
  }
  // OpenLink started the opener; the code of the failure reported later.
  int OpenAndWaitForFailure() {
    int failure = 0;
    EXPECT_EQ(OpenLink(kAddress, kShowNormal, nullptr, [&](int code) { failure = code; }), kOpenSucceeded);
    EXPECT_TRUE(WaitUntil([&] { return failure != 0; }));
    return failure;
  }

  StandInDesktop desktop_;
  // Blanks, both kinds of quotes, a semicolon and a tilde: a shell would split or expand these, so
  // the address arrives unchanged only if no shell reads it.
  const QString kAddress = QStringLiteral("http://example.org/a b?q=\"x\" 'y';rm -rf ~");
};

TEST_F(OpenLinkTest, AddressReachesTheOpenerAsOneArgument) {
  QString record = desktop_.Path("opener.args");
  Recorder("xdg-open", record, 0);
  EXPECT_GT(OpenLink(kAddress), 32);
  EXPECT_EQ(Recorded(record), QStringList{kAddress});
}

TEST_F(OpenLinkTest, BrokenOpenerFallsBackToTheHtmlProgramWithTheAddressAppended) {
  Recorder("xdg-open", desktop_.Path("opener.args"), 3);
  QString browser_record = desktop_.Path("browser.args");
  QString browser = Recorder("browser", browser_record, 0);
  Write("config/mimeapps.list", "[Added Associations]\ntext/html=wrong.desktop;\n"
                                "[Default Applications]\ntext/html=browser.desktop;other.desktop;\n");
  Write("data/applications/browser.desktop",
        ("[Desktop Entry]\nType=Application\nName=Browser\nExec=\"" + browser + "\" --new-window %u --tail\n")
            .toLocal8Bit());
  EXPECT_GT(OpenLink(kAddress), 32);
  // The HTML program starts once the opener has ended with its failure.
  EXPECT_TRUE(WaitUntil([&] { return QFile::exists(browser_record); }));
  EXPECT_EQ(Recorded(browser_record), (QStringList{"--new-window", kAddress}));
}

TEST_F(OpenLinkTest, FailuresReturnTheShellsCodeOrReachTheCallerWhenTheOpenerEnds) {
  // No opener at all, without an HTML program to fall back to: known at once.
  EXPECT_EQ(OpenLink(kAddress), 2);
  EXPECT_FALSE(OpenDocument(kAddress));
  // An opener that finds no program: started, then the failure comes.
  Recorder("xdg-open", desktop_.Path("opener.args"), 3);
  EXPECT_EQ(OpenAndWaitForFailure(), 31);
  // The same with an HTML entry that names a missing program.
  Write("config/mimeapps.list", "[Default Applications]\ntext/html=gone.desktop\n");
  Write("data/applications/gone.desktop", "[Desktop Entry]\nExec=/no/such/browser %u\n");
  EXPECT_EQ(OpenAndWaitForFailure(), 2);
}

TEST_F(OpenLinkTest, SlowOpenerDoesNotHoldTheCallerAndItsFailureComesWhenItEnds) {
  const QString gate = desktop_.Path("gate");
  Script("xdg-open", QStringLiteral("while [ ! -e '%1' ]; do /bin/sleep 0.02; done\n: > '%2'\nexit 3\n").arg(gate, desktop_.Path("ended")));
  int failure = 0;
  EXPECT_EQ(ShellOpen(kAddress, kShowNormal, nullptr, [&](int code) { failure = code; }), kOpenSucceeded);
  // Back while the opener still waits for its gate.
  EXPECT_FALSE(QFile::exists(gate));
  EXPECT_EQ(failure, 0);
  Write("gate", "");
  EXPECT_TRUE(WaitUntil([&] { return failure != 0; }));
  EXPECT_EQ(failure, 31);

  // A failure reaches no caller that has gone meanwhile.
  QFile::remove(gate);
  failure = 0;
  auto* caller = new QObject;
  ShellOpen(kAddress, kShowNormal, caller, [&](int code) { failure = code; });
  delete caller;
  Write("gate", "");
  ASSERT_TRUE(WaitUntil([&] { return QFile::exists(desktop_.Path("ended")); }));
  WaitUntil([] { return false; }, 500);  // the opener's end is noticed
  EXPECT_EQ(failure, 0);
}

TEST(LinkError, TextsExplainEachCode) {
  struct Case {
    int code;
    const char* explanation;
  } cases[] = {
      {0, "The operating system is out\nof memory or resources."},
      {26, "A sharing violation occurred. "},
      {31, "There is no application associated\nwith the given filename extension."},
      {33, "Unknown Error (33) occurred."},
      {-5, "Unknown Error (-5) occurred."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkErrorText(c.code), QStringLiteral("Can't open link:\n\n") + c.explanation) << c.code;
  }
}

}  // namespace
