// Opening links through stand-in openers on PATH that record their argument
// vectors, and the texts of the error box.
#include <gtest/gtest.h>

#include "tunelib/kit/links/link_error.h"
#include "tunelib/kit/links/open_link.h"
#include "stand_in_desktop.h"

namespace {

// Runs OpenLink against small recording programs and checks both the arguments they receive and
// the code that comes back. A test first sets up the desktop, with an xdg-open that exits with a
// chosen code and perhaps an HTML program named in mimeapps.list, and then opens kAddress. Codes
// above 32 mean success, as with ShellExecute; lower ones name the failure, and LinkErrorText
// turns them into the text of the box.
class OpenLinkTest : public ::testing::Test {
 protected:
  QString Recorder(const QString& name, const QString& record, int exit_code) {
    return desktop_.Recorder(name, record, exit_code);
  }
  void Write(const QString& relative, const QByteArray& text) { desktop_.Write(relative, text); }
  QStringList Recorded(const QString& record) { return StandInDesktop::Recorded(record); }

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
  // The default entry wins over the added association, and the first name in its list is used.
  Write("config/mimeapps.list", "[Added Associations]\ntext/html=wrong.desktop;\n"
                                "[Default Applications]\ntext/html=browser.desktop;other.desktop;\n");
  // The quotes around the program are removed, and the command is cut at %u with the address put
  // in its place, so --tail is dropped.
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
  // The opener now runs but finds no program, so the code changes from 2 to 31.
  Recorder("xdg-open", desktop_.Path("opener.args"), 3);
  EXPECT_EQ(OpenLink(kAddress), 31);
  // An HTML entry that names a missing program.
  Write("config/mimeapps.list", "[Default Applications]\ntext/html=gone.desktop\n");
  Write("data/applications/gone.desktop", "[Desktop Entry]\nExec=/no/such/browser %u\n");
  // Once an HTML entry exists, its own failure (2, program not found) replaces the opener's 31.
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
