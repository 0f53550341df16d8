// The player's registration on the desktop, against real files in a
// private HOME: mimeapps.list, desktop entries, the autostart entry and the
// registry entries kept beside them.
#include "tunelib/kit/shell/shell_integration.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "tests/private_home.h"
#include "tunelib/kit/shell/key_file.h"

namespace reg = vantrel::registry;

namespace {

const QString kMimeApps = ".config/mimeapps.list";

// Reads the list afresh on each call, so it sees what the last registration wrote. The value comes
// back as stored, which is why expectations carry the closing semicolon.
QString Default(const PrivateHome& home, const char* type) {
  CKeyFile apps;
  apps.Read(home.Path(kMimeApps));
  return apps.Value("Default Applications", type);
}

// For a program /opt/p and the switches /autorun this gives "/opt/p" /autorun "%1", with both the
// path and the placeholder in quotes.
std::string Quoted(const QString& program, const char* switches) {
  return ('"' + program + "\" " + switches + " \"%1\"").toStdString();
}

// A player of someone else's, already the handler when we arrive.
void InstallForeignPlayer(const PrivateHome& home) {
  // The Exec line matters: when the previous player is restored, this same text is expected back
  // as the registry command.
  home.Write("system/applications/otherplayer.desktop",
             "[Desktop Entry]\nType=Application\nName=Other\nExec=otherplayer %U\n");
  // The comment line and the text/html entry have nothing to do with audio CDs. They are there to
  // show that a rewrite of the list leaves them alone.
  home.Write(kMimeApps,
             "# kept\n[Default Applications]\nx-content/audio-cdda=otherplayer.desktop;\n"
             "x-scheme-handler/cdda=otherplayer.desktop;\ntext/html=browser.desktop\n");
}

}  // namespace

// One run of the test below: whether another player is installed first, which kind is registered
// last, and what both stores must then hold.
struct RegisterCase {
  const char* name;
  bool foreign_before;
  int kind;
  bool is_default;
  const char* audio_default;  // mimeapps.list after the call
  const char* audio_command;  // registry, "" = as this program
};

class RegisterPlayCommandsTest : public ::testing::TestWithParam<RegisterCase> {};

// This program is registered first in each case, even when the kind under test is another. Going
// back to a previous player needs a takeover to undo, and the takeover must have happened while
// the foreign entries were in place.
TEST_P(RegisterPlayCommandsTest, DesktopAndRegistryAgree) {
  const RegisterCase& c = GetParam();
  PrivateHome home;
  if (c.foreign_before) InstallForeignPlayer(home);
  const QString program = ShellProgramPath();

  // ASSERT, because the checks after it mean nothing if the takeover itself failed.
  ASSERT_EQ(RegisterPlayCommands(kPlayerThisProgram), 0);
  EXPECT_TRUE(IsDefaultCdPlayer());
  if (c.kind != kPlayerThisProgram) {
    ASSERT_EQ(RegisterPlayCommands(c.kind), 0);
  }

  EXPECT_EQ(IsDefaultCdPlayer(), c.is_default);
  EXPECT_EQ(Default(home, kAudioCdContentType), QString(c.audio_default));
  const std::string audio_command = PrivateHome::Registry(reg::Hive::ClassesRoot, "AudioCD\\shell\\play\\command");
  // An empty expectation can't hold the program's path, which is known only at run time, so it
  // stands for the quoted path with /autorun.
  EXPECT_EQ(audio_command, *c.audio_command ? std::string(c.audio_command) : Quoted(program, "/autorun"));
  // The caption and the icon below are expected in all cases: handing playback back to another
  // player changes the command but leaves these in place.
  EXPECT_EQ(PrivateHome::Registry(reg::Hive::ClassesRoot, "AudioCD\\shell\\play"), "&Play");
  EXPECT_EQ(PrivateHome::Registry(reg::Hive::ClassesRoot, "cdafile\\DefaultIcon"), (program + ",14").toStdString());
  if (c.foreign_before) {
    // Lines that are none of our business stay.
    EXPECT_TRUE(home.Read(kMimeApps).startsWith("# kept\n"));
    // Checked through the parser as well, since the entry must still be readable in its group and
    // not merely present as bytes.
    EXPECT_EQ(Default(home, "text/html"), "browser.desktop");
  }
}

// In PreviousIsForeign the list starts with otherplayer.desktop, passes to this program, and must
// return to "otherplayer.desktop;" while the registry command becomes that entry's Exec text,
// "otherplayer %U".
INSTANTIATE_TEST_SUITE_P(
    Kinds, RegisterPlayCommandsTest,
    ::testing::Values(
        RegisterCase{"ThisProgram", false, kPlayerThisProgram, true, "vantrel-tunebay-audiocd.desktop;", ""},
        RegisterCase{"ThisProgramOverForeign", true, kPlayerThisProgram, true, "vantrel-tunebay-audiocd.desktop;", ""},
        RegisterCase{"PreviousIsForeign", true, kPlayerPrevious, false, "otherplayer.desktop;", "otherplayer %U"}),
    [](const ::testing::TestParamInfo<RegisterCase>& param) { return std::string(param.param.name); });

TEST(RegisterPlayCommands, PreviousWhenNoneWasSetLeavesTheDesktopDefault) {
  PrivateHome home;
  ASSERT_EQ(RegisterPlayCommands(kPlayerThisProgram), 0);
  ASSERT_EQ(RegisterPlayCommands(kPlayerPrevious), 0);
  EXPECT_FALSE(IsDefaultCdPlayer());
  // Empty, not "<missing>": with no earlier player to restore, the command value stays in the
  // registry without content.
  EXPECT_EQ(PrivateHome::Registry(reg::Hive::ClassesRoot, "AudioCD\\shell\\play\\command"), "");
}

TEST(RegisterPlayCommands, OtherProgramGetsAnEntryWithItsQuotedPath) {
  PrivateHome home;
  // Spaces, double quotes and a dollar sign are all legal in a file name but special inside a
  // quoted Exec argument. The file is really created, so the whole text names an existing program.
  const QString program = home.Path("my \"odd\" $player");
  home.Write("my \"odd\" $player", "#!/bin/sh\n");
  ASSERT_EQ(RegisterPlayCommands(kPlayerOther, program), 0);
  EXPECT_FALSE(IsDefaultCdPlayer());
  EXPECT_EQ(Default(home, kAudioCdContentType), "vantrel-tunebay-other.desktop;");
  CKeyFile entry;
  // Asserting on the load result keeps the Exec check from running against an entry that was never
  // read.
  ASSERT_EQ(entry.Read(home.Path(".local/share/applications/vantrel-tunebay-other.desktop")), CKeyFile::Load::kRead);
  // Inside the quotes of an Exec line, " and $ need a backslash, so "odd" becomes \"odd\" and
  // $player becomes \$player. The registry command further down holds the same path without these
  // escapes.
  EXPECT_EQ(entry.Value("Desktop Entry", "Exec"),
            "\"" + home.Path("my \\\"odd\\\" \\$player") + "\" %u");
  EXPECT_EQ(PrivateHome::Registry(reg::Hive::ClassesRoot, "cdafile\\shell\\play\\command"),
            ('"' + program + "\" \"%1\"").toStdString());

  // A command line with arguments is split; a desktop entry id is used as it is.
  ASSERT_EQ(RegisterPlayCommands(kPlayerOther, "someplayer --cd"), 0);
  entry.Read(home.Path(".local/share/applications/vantrel-tunebay-other.desktop"));
  EXPECT_EQ(entry.Value("Desktop Entry", "Exec"), "someplayer --cd %u");
  ASSERT_EQ(RegisterPlayCommands(kPlayerOther, "otherplayer.desktop"), 0);
  // Looks at the track address type this time, as one call has to set the default for it as well
  // as for the CD content type.
  EXPECT_EQ(Default(home, kTrackAddressType), "otherplayer.desktop;");
}

TEST(RegisterPlayCommands, RefusesOtherProgramsThatWouldBreakTheEntry) {
  PrivateHome home;
  ASSERT_EQ(RegisterPlayCommands(kPlayerThisProgram), 0);
  // Compared byte for byte afterwards: a refused call must not even rewrite the list with equal
  // meaning.
  const QByteArray before = home.Read(kMimeApps);
  // Key files are line based, so "player\nExec=evil" would put a second Exec line into the entry.
  // The empty and the blank text name no program at all.
  for (const QString& bad : {QString(), QString("  "), QString("player\nExec=evil"), QString("play\rer")}) {
    EXPECT_NE(RegisterPlayCommands(kPlayerOther, bad), 0) << bad.toStdString();
  }
  EXPECT_EQ(home.Read(kMimeApps), before);
  EXPECT_TRUE(IsDefaultCdPlayer());
}

// The validator is an outside tool that may be absent, in which case the test is skipped and not
// failed. All entries are written first and then checked one by one.
TEST(ShellEntries, PassTheDesktopValidator) {
  const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
  if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
  PrivateHome home;
  ASSERT_EQ(RegisterPlayCommands(kPlayerThisProgram), 0);
  ASSERT_EQ(RegisterPlayCommands(kPlayerOther, "some player"), 0);
  ASSERT_EQ(EnableAutoStart(true), 0);
  for (const char* entry : {".local/share/applications/vantrel-tunebay-audiocd.desktop",
                            ".local/share/applications/vantrel-tunebay-track.desktop",
                            ".local/share/applications/vantrel-tunebay-other.desktop",
                            ".config/autostart/tunebay.desktop"}) {
    QProcess run;
    run.start(validator, {home.Path(entry)});
    // Without a finished process the exit code below would say nothing about the entry.
    ASSERT_TRUE(run.waitForFinished());
    EXPECT_EQ(run.exitCode(), 0) << entry << ": " << run.readAllStandardOutput().toStdString();
  }
}

// Two things are kept apart here: the verbs that make this program the CD player, and the
// automatic start when a disc arrives. Switching the second off must leave the first alone.
TEST(AudioCdAutoplay, OffEmptiesOnlyTheHandlerAndOnBringsItBack) {
  PrivateHome home;
  EXPECT_FALSE(IsAudioCdAutoplaySet());
  ASSERT_EQ(RegisterPlayCommands(kPlayerThisProgram), 0);
  EXPECT_TRUE(IsAudioCdAutoplaySet());

  ASSERT_EQ(SetAudioCdAutoplay(false), 0);
  EXPECT_FALSE(IsAudioCdAutoplaySet());
  // The default value of the shell key names the verb to run by itself. Off leaves it present but
  // empty; on sets it to "play" again.
  EXPECT_EQ(PrivateHome::Registry(reg::Hive::ClassesRoot, "AudioCD\\shell"), "");
  EXPECT_EQ(Default(home, kAudioCdContentType), "");
  EXPECT_EQ(Default(home, kTrackAddressType), "vantrel-tunebay-track.desktop;");
  EXPECT_TRUE(IsDefaultCdPlayer()) << "the verbs stay in place";
  // Registering again keeps automatic playing off.
  ASSERT_EQ(RegisterPlayCommands(kPlayerThisProgram), 0);
  // The earlier choice has to survive a new registration, which would otherwise turn automatic
  // playing back on behind the user's back.
  EXPECT_FALSE(IsAudioCdAutoplaySet());

  ASSERT_EQ(SetAudioCdAutoplay(true), 0);
  EXPECT_TRUE(IsAudioCdAutoplaySet());
  EXPECT_EQ(PrivateHome::Registry(reg::Hive::ClassesRoot, "AudioCD\\shell"), "play");
  EXPECT_EQ(Default(home, kAudioCdContentType), "vantrel-tunebay-audiocd.desktop;");
}

TEST(AutoStart, EntryAndRunValueAgree) {
  PrivateHome home;
  const char* run_key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  // Switching off what was never on counts as success, so callers needn't ask first.
  EXPECT_EQ(EnableAutoStart(false), 0) << "off when absent";
  EXPECT_FALSE(IsAutoStartEnabled());

  ASSERT_EQ(EnableAutoStart(true), 0);
  EXPECT_TRUE(IsAutoStartEnabled());
  EXPECT_EQ(PrivateHome::Registry(reg::Hive::CurrentUser, run_key, "Tunebay"),
            ('"' + ShellProgramPath() + "\" /nologo").toStdString());

  ASSERT_EQ(EnableAutoStart(false), 0);
  EXPECT_FALSE(IsAutoStartEnabled());
  EXPECT_FALSE(QFile::exists(home.Path(".config/autostart/tunebay.desktop")));
  // The Run value is removed, not emptied.
  EXPECT_EQ(PrivateHome::Registry(reg::Hive::CurrentUser, run_key, "Tunebay"), "<missing>");

  // An entry the user switched off in the desktop's settings counts as off.
  home.Write(".config/autostart/tunebay.desktop", "[Desktop Entry]\nExec=tunebay\nHidden=true\n");
  EXPECT_FALSE(IsAutoStartEnabled());
}

TEST(AutoStart, UnusableFolderIsReportedAndLinksAreOnlyUnlinked) {
  PrivateHome home;
  // A plain file takes the place of the autostart folder, so no entry can be created inside it.
  // The call must report that and leave the file's content alone.
  home.Write(".config/autostart", "not a folder");
  EXPECT_NE(EnableAutoStart(true), 0);
  EXPECT_EQ(home.Read(".config/autostart"), "not a folder");
  EXPECT_FALSE(IsAutoStartEnabled());

  // Building the second home redirects the environment, so the calls below no longer see the
  // blocked folder of the first.
  PrivateHome linked;
  linked.Write("dotfiles/tunebay.desktop", "[Desktop Entry]\nExec=tunebay /nologo\n");
  QDir().mkpath(linked.Path(".config/autostart"));
  // The first argument is the existing file, the second the link to make.
  ASSERT_TRUE(QFile::link(linked.Path("dotfiles/tunebay.desktop"), linked.Path(".config/autostart/tunebay.desktop")));
  EXPECT_TRUE(IsAutoStartEnabled());
  ASSERT_EQ(EnableAutoStart(false), 0);
  EXPECT_FALSE(IsAutoStartEnabled());
  // Removing the entry takes away the link; the file it points to belongs to the user and stays.
  EXPECT_TRUE(QFile::exists(linked.Path("dotfiles/tunebay.desktop")));
}

TEST(MimeApps, DamagedAndForeignBytesSurviveAWrite) {
  PrivateHome home;
  // The bytes E9 E8 followed by a letter are not valid UTF-8, so a round trip through decoded text
  // would lose them. The literal is split before "diteur" because the d would otherwise be read as
  // another hex digit of the escape.
  const QByteArray damaged =
      "[Default Applications]\ntext/plain=\xe9\xe8" "diteur.desktop\nthis line is no key\n\x01\x02\xff\n"
      "x-content/audio-cdda=otherplayer.desktop\n[Added Associations]\nimage/png=viewer.desktop;\n";
  home.Write(kMimeApps, damaged);
  ASSERT_EQ(RegisterPlayCommands(kPlayerThisProgram), 0);
  const QByteArray after = home.Read(kMimeApps);
  // Whole lines with their line ends are looked for, so a line that was joined to its neighbour or
  // cut short is noticed too.
  for (const QByteArray& kept : {QByteArray("text/plain=\xe9\xe8" "diteur.desktop\n"), QByteArray("this line is no key\n"),
                                 QByteArray("\x01\x02\xff\n"), QByteArray("image/png=viewer.desktop;\n")}) {
    EXPECT_TRUE(after.contains(kept)) << kept.toStdString();
  }
  EXPECT_TRUE(IsDefaultCdPlayer());
}

TEST(MimeApps, UnreadableListIsNeverReplaced) {
  PrivateHome home;
  QDir().mkpath(home.Path(kMimeApps));  // a folder where the list should be
  EXPECT_NE(RegisterPlayCommands(kPlayerThisProgram), 0);
  EXPECT_NE(SetAudioCdAutoplay(true), 0);
  EXPECT_FALSE(IsDefaultCdPlayer());
  EXPECT_TRUE(QFileInfo(home.Path(kMimeApps)).isDir());
  // When the list can't be updated the registry must stay untouched as well, or the two would
  // disagree about the player. "<missing>" shows that not even an empty value was left.
  EXPECT_EQ(PrivateHome::Registry(reg::Hive::ClassesRoot, "AudioCD\\shell\\play\\command"), "<missing>");
  EXPECT_EQ(PrivateHome::Registry(reg::Hive::ClassesRoot, "AudioCD\\DefaultIcon"), "<missing>");
}

TEST(MimeApps, LinkIsKeptAndItsFileReplaced) {
  PrivateHome home;
  home.Write("dotfiles/mimeapps.list", "[Default Applications]\ntext/html=browser.desktop\n");
  ASSERT_TRUE(QFile::link(home.Path("dotfiles/mimeapps.list"), home.Path(kMimeApps)));
  ASSERT_EQ(RegisterPlayCommands(kPlayerThisProgram), 0);
  // Replacing the path itself would turn the link into a plain file and cut it off from the file
  // in dotfiles; the new content has to arrive there.
  EXPECT_TRUE(QFileInfo(home.Path(kMimeApps)).isSymLink());
  EXPECT_TRUE(home.Read("dotfiles/mimeapps.list").contains("x-content/audio-cdda=vantrel-tunebay-audiocd.desktop;"));
  EXPECT_TRUE(IsDefaultCdPlayer());

  PrivateHome dangling;
  // The target's folder doesn't exist either. QFile::exists follows links, so the last check asks
  // about the target and not about the link.
  ASSERT_TRUE(QFile::link(dangling.Path("nowhere/mimeapps.list"), dangling.Path(kMimeApps)));
  EXPECT_NE(RegisterPlayCommands(kPlayerThisProgram), 0);
  EXPECT_FALSE(QFile::exists(dangling.Path("nowhere/mimeapps.list")));
}
