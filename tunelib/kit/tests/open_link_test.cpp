// Opening links through stand-in openers on PATH that record their argument
// vectors, and the texts of the error box.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>

#include "tunelib/kit/links/link_error.h"
#include "tunelib/kit/links/open_link.h"

namespace {

// A scratch desktop: PATH holds only the stand-ins, the XDG folders are empty.
class OpenLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    for (const char* sub : {"bin", "config", "data/applications"}) QDir(dir_.path()).mkpath(sub);
    saved_path_ = qgetenv("PATH");
    qputenv("PATH", dir_.filePath("bin").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", dir_.filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir_.filePath("data").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", dir_.filePath("data").toLocal8Bit());
  }
  void TearDown() override {
    qputenv("PATH", saved_path_);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) qunsetenv(name);
  }

  // A program that writes its arguments, each ended by a NUL, to record and
  // exits with exit_code.
  QString Recorder(const QString& name, const QString& record, int exit_code) {
    QString path = dir_.filePath("bin/" + name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > '%1'\nexit %2\n")
                   .arg(record)
                   .arg(exit_code)
                   .toLocal8Bit());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  }

  void Write(const QString& relative, const QByteArray& text) {
    QFile file(dir_.filePath(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }

  // The recorded argument vector; waits for programs started detached.
  QStringList Recorded(const QString& record) {
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(record) && clock.elapsed() < 5000) QThread::msleep(10);
    QThread::msleep(50);
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<not started>")};
    QStringList args = QString::fromUtf8(file.readAll()).split(QChar(0));
    args.removeLast();
    return args;
  }

  QTemporaryDir dir_;
  QByteArray saved_path_;
  const QString kAddress = QStringLiteral("http://example.org/a b?q=\"x\" 'y';rm -rf ~");
};

TEST_F(OpenLinkTest, AddressReachesTheOpenerAsOneArgument) {
  QString record = dir_.filePath("opener.args");
  Recorder("xdg-open", record, 0);
  EXPECT_GT(OpenLink(kAddress), 32);
  EXPECT_EQ(Recorded(record), QStringList{kAddress});
}

TEST_F(OpenLinkTest, BrokenOpenerFallsBackToTheHtmlProgramWithTheAddressAppended) {
  Recorder("xdg-open", dir_.filePath("opener.args"), 3);
  QString browser_record = dir_.filePath("browser.args");
  QString browser = Recorder("browser", browser_record, 0);
  Write("config/mimeapps.list", "[Added Associations]\ntext/html=wrong.desktop;\n"
                                "[Default Applications]\ntext/html=browser.desktop;other.desktop;\n");
  Write("data/applications/browser.desktop",
        ("[Desktop Entry]\nType=Application\nName=Browser\nExec=\"" + browser + "\" --new-window %u --tail\n")
            .toLocal8Bit());
  EXPECT_GT(OpenLink(kAddress), 32);
  EXPECT_EQ(Recorded(browser_record), (QStringList{"--new-window", kAddress}));
}

TEST_F(OpenLinkTest, FailuresReturnTheShellsCode) {
  // No opener at all, then one that finds no program, both without an HTML
  // program to fall back to.
  EXPECT_EQ(OpenLink(kAddress), 2);
  EXPECT_FALSE(OpenDocument(kAddress));
  Recorder("xdg-open", dir_.filePath("opener.args"), 3);
  EXPECT_EQ(OpenLink(kAddress), 31);
  // An HTML entry that names a missing program.
  Write("config/mimeapps.list", "[Default Applications]\ntext/html=gone.desktop\n");
  Write("data/applications/gone.desktop", "[Desktop Entry]\nExec=/no/such/browser %u\n");
  EXPECT_EQ(OpenLink(kAddress), 2);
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
