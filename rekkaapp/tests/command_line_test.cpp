#include "rekkaapp/app/command_line.h"

#include <gtest/gtest.h>

namespace rekkaapp {
namespace {

struct Case {
  std::vector<std::string> args;
  ShellCommand shell;
  std::string file;
  bool no_default;
  uint32_t entry;
};

TEST(BrowserCommandLine, FlagsPathsAndOtherShellCommands) {
  const Case cases[] = {
      {{}, ShellCommand::kNew, "", false, 0},
      {{"/home/me/default.rkc"}, ShellCommand::kOpen, "/home/me/default.rkc", false, 0},
      {{"music.rkc"}, ShellCommand::kOpen, "music.rkc", false, 0},
      {{"/NoDefault"}, ShellCommand::kNew, "", true, 0},
      {{"-nodefault", "a.rkc"}, ShellCommand::kOpen, "a.rkc", true, 0},
      {{"/entry:1a2b3c4d"}, ShellCommand::kNew, "", false, 0x1a2b3c4du},
      {{"-ENTRY:00ff", "/tmp/x.rkc"}, ShellCommand::kOpen, "/tmp/x.rkc", false, 0xffu},
      // More than eight digits: the first eight count; a stray character ends them.
      {{"/entry:123456789"}, ShellCommand::kNew, "", false, 0x12345678u},
      {{"/entry:zz"}, ShellCommand::kNew, "", false, 0},
      {{"/p", "a.rkc"}, ShellCommand::kUnsupported, "a.rkc", false, 0},
      {{"/pt", "a.rkc", "printer", "driver", "port"}, ShellCommand::kUnsupported, "a.rkc", false, 0},
      {{"-dde"}, ShellCommand::kUnsupported, "", false, 0},
      {{"/unregister"}, ShellCommand::kUnsupported, "", false, 0},
      {{"/whatever", "a.rkc"}, ShellCommand::kOpen, "a.rkc", false, 0},
  };
  for (const Case& c : cases) {
    BrowserCommandLine line = ParseBrowserCommandLine(c.args);
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(line.shell, c.shell) << shown;
    EXPECT_EQ(line.file, c.file) << shown;
    EXPECT_EQ(line.no_default, c.no_default) << shown;
    EXPECT_EQ(line.entry, c.entry) << shown;
  }
}

TEST(BrowserCommandLine, DefaultCatalogueOnlyWithoutFileAndWithoutNoDefault) {
  BrowserCommandLine none = ParseBrowserCommandLine({"/entry:1a2b3c4d"});
  ApplyDefaultDatabase(&none, "/srv/default.rkc");
  EXPECT_EQ(none.shell, ShellCommand::kOpen);
  EXPECT_EQ(none.file, "/srv/default.rkc");
  EXPECT_EQ(none.entry, 0x1a2b3c4du);

  BrowserCommandLine no_default = ParseBrowserCommandLine({"/nodefault"});
  ApplyDefaultDatabase(&no_default, "/srv/default.rkc");
  EXPECT_EQ(no_default.shell, ShellCommand::kNew);

  BrowserCommandLine unregistered = ParseBrowserCommandLine({});
  ApplyDefaultDatabase(&unregistered, "");
  EXPECT_EQ(unregistered.shell, ShellCommand::kNew);

  BrowserCommandLine print = ParseBrowserCommandLine({"/p", "a.rkc"});
  ApplyDefaultDatabase(&print, "/srv/default.rkc");
  EXPECT_EQ(print.shell, ShellCommand::kUnsupported);
}

TEST(BrowserCommandLine, PageAddressOpensItsCatalogueDecodedAsTheServerDoes) {
  BrowserCommandLine line = ParseBrowserCommandLine({"rekka:/home/me/My%20Music/a.rkc?disc=7a0b2c09"});
  EXPECT_EQ(line.shell, ShellCommand::kOpen);
  EXPECT_EQ(line.file, "/home/me/My Music/a.rkc");
  EXPECT_EQ(line.page, "rekka:/home/me/My%20Music/a.rkc?disc=7a0b2c09");
  EXPECT_EQ(CataloguePathOfPage("rekka:/a/100%?alpha=A"), "/a/100%");
  EXPECT_EQ(CataloguePathOfPage("rekka:/a/b%2"), "/a/b%2");
  EXPECT_EQ(CataloguePathOfPage("http://example.org/"), "");
}

}  // namespace
}  // namespace rekkaapp
