/*
 * Checks the string rules behind page addresses and desktop shortcuts, with no window or catalogue
 * needed. Addresses are split into kind, disc and track by ReadPageAddress and built the other way
 * by the two address functions. The shortcut functions turn a page title into a file path and an
 * address into the text of a desktop entry.
 */
#include "rekkaapp/view/page_address.h"

#include <gtest/gtest.h>

#include "rekkaapp/view/desktop_shortcut.h"

namespace rekkaapp {
namespace {

using Kind = ShownPage::Kind;

TEST(PageAddress, ReadsTrackDiscAndLetterPagesTrackFirst) {
  // Each case gives all three results, so the values for absent parts are pinned too: disc 0 and
  // track -1.
  struct Case {
    std::string address;
    Kind kind;
    uint32_t disc;
    int track;
  } const cases[] = {
      {"rekka:/m/default.rkc?disc=7a0b2c09&track=0", Kind::kTrack, 0x7a0b2c09u, 0},
      {"rekka:/m/default.rkc?disc=7a0b2c09&track=11", Kind::kTrack, 0x7a0b2c09u, 11},
      {"rekka:/m/default.rkc?disc=7a0b2c09", Kind::kDisc, 0x7a0b2c09u, -1},
      {"rekka:/m/default.rkc?disc=ffffffff", Kind::kDisc, 0xffffffffu, -1},
      {"rekka:/m/default.rkc?alpha=M", Kind::kLetterList, 0, -1},
      {"rekka:/m/default.rkc?", Kind::kOther, 0, -1},
      {"rekka:/m/default.rkc", Kind::kOther, 0, -1},
      {"REKKA:/m/default.rkc?disc=1", Kind::kOther, 0, -1},
      {"http://example.org/?disc=1", Kind::kOther, 0, -1},
      // A catalogue path of 1024 characters is not recognised.
      {"rekka:/" + std::string(1023, 'p') + "?disc=1", Kind::kOther, 0, -1},
      {"rekka:/" + std::string(1022, 'p') + "?disc=1", Kind::kDisc, 1, -1},
  };
  for (const Case& c : cases) {
    ShownPage page = ReadPageAddress(c.address);
    EXPECT_EQ(page.kind, c.kind) << c.address.substr(0, 60);
    EXPECT_EQ(page.disc, c.disc) << c.address.substr(0, 60);
    EXPECT_EQ(page.track, c.track) << c.address.substr(0, 60);
  }
  // The disc number is padded to eight hexadecimal digits in lower case.
  EXPECT_EQ(DiscPageAddress("/m/a.rkc", 0xab), "rekka:/m/a.rkc?disc=000000ab");
  EXPECT_EQ(StartPageAddress("/m/a.rkc"), "rekka:/m/a.rkc");
}

TEST(DesktopShortcut, TitleBecomesAFileNameAndTheAddressOneQuotedArgument) {
  // Each unwanted sign becomes one underscore and runs are not merged: the four signs after "y"
  // give four. Spaces stay.
  EXPECT_EQ(ShortcutPath("/home/me/Desktop", "Artist: A/B? \"x\" <y>|*\\"),
            "/home/me/Desktop/Artist_ A_B_ _x_ _y____.desktop");
  EXPECT_EQ(ShortcutPath("/home/me/Desktop/", "t"), "/home/me/Desktop/t.desktop");
  // The backslash in the title is doubled in Name. In Exec the dollar sign gets two backslashes:
  // one escapes it inside the quotes, and the entry file's own string escaping doubles that one.
  std::string entry = DesktopEntryText("Disc \\ one", "rekka:/m/My%20Music/a$b.rkc?disc=1",
                                       "/opt/rekka/bin/rekkaapp");
  EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\nName=Disc \\\\ one\n"), std::string::npos)
      << entry;
  // "%" doubled for the field codes, "$" escaped inside quotes.
  EXPECT_NE(entry.find("Exec=\"/opt/rekka/bin/rekkaapp\" \"rekka:/m/My%%20Music/a\\\\$b.rkc?disc=1\"\n"),
            std::string::npos)
      << entry;
}

}  // namespace
}  // namespace rekkaapp
