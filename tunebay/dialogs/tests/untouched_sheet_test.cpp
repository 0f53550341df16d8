// OK on the Disc Options sheet when the user changed nothing, whether the
// pages were looked at or not: the catalogue, the registry and the desktop's
// files (mimeapps.list, desktop entries, autostart) stay byte for byte as
// they were, nothing is asked and the player is told nothing. The same holds
// for settings another program stored out of the pages' ranges.
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QSlider>
#include <QSpinBox>

#include <map>

#include "tunebay/dialogs/internet/internet_page.h"
#include "tunebay/dialogs/options/customize_page.h"
#include "tunebay/dialogs/options/desktop_shell.h"
#include "tunebay/dialogs/options/general_pages.h"
#include "tunebay/dialogs/options/play_prefs_page.h"
#include "tunebay/dialogs/options_sheet.h"
#include "tunebay/dialogs/tests/dialog_fixture.h"
#include "tunebay/dialogs/volume/volume_page.h"
#include "tunebay/registry_settings.h"
#include "tunelib/kit/tests/stand_in_desktop.h"
#include "ui_internet_page.h"
#include "ui_mail_web_page.h"
#include "ui_misc_page.h"
#include "ui_play_prefs_page.h"
#include "ui_volume_page.h"

namespace tunebay::testing {
namespace {

using dialogs::COptionsSheet;
using Files = std::map<QString, QByteArray>;

// Every file under root with its bytes.
Files FilesUnder(const QString& root) {
  Files files;
  for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly)) files[file.fileName().mid(root.size())] = file.readAll();
  }
  return files;
}

constexpr char kOtherPlayersDefaults[] =
    "[Default Applications]\n"
    "x-content/audio-cdda=otherplayer.desktop;\n"
    "x-scheme-handler/cdda=otherplayer.desktop;\n";

class UntouchedSheetTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // Another program plays CDs on this desktop.
    desktop_.Write("config/mimeapps.list", kOtherPlayersDefaults);
    desktop_.Write("data/applications/otherplayer.desktop",
                   "[Desktop Entry]\nType=Application\nName=Other\nExec=otherplayer %u\n");
    QDir(desktop_.Path("config")).mkpath("autostart");
    desktop_.Write("config/autostart/other.desktop", "[Desktop Entry]\nType=Application\nExec=other\n");
    // The defaults where a new user has them: no mail server, no address.
    store_->records[{kRecordKindGlobal, 0}].erase(u"Mail\\MailServer");
    store_->records[{kRecordKindGlobal, 0}].erase(u"Mail\\EmailAddress");
    // The user's own CDDB server, which no list holds.
    store_->SetSetting("Internet\\CDDBSite", "127.0.0.1");
    store_->SetSetting("Internet\\CDDBPort", 8000);
    store_->SetSetting("Internet\\Protocol", 0);
    store_->SetSetting("Volume Control\\AdjustmentStep", 32);
    SetRegistryInt("General", "DefPlayer", 1);
  }

  struct Snapshot {
    std::map<std::pair<uint32_t, uint32_t>, Fields> catalogue;
    Files registry, desktop;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot Take() {
    access_->WriteBack();
    return {store_->records, FilesUnder(QString::fromStdString(config_.path())), FilesUnder(desktop_.Path(""))};
  }
  dialogs::OptionsContext ShellContext() {
    dialogs::OptionsContext context = Context();
    context.shell = dialogs::DesktopShellHooks();
    return context;
  }
  // Opens the sheet, shows the page visit (-1 none) and confirms it.
  void OkWithoutChanges(int visit) {
    COptionsSheet sheet(ShellContext());
    sheet.show();
    if (visit >= 0) {
      ASSERT_TRUE(sheet.SetActivePage(visit));
    }
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible()) << "visited " << visit;
  }

  StandInDesktop desktop_;
};

TEST_F(UntouchedSheetTest, OkWritesNothingAndAsksNothingWithEveryPageShownOrNot) {
  StartWithDisc();
  const Snapshot before = Take();
  const int pages = COptionsSheet(ShellContext()).GetPageCount();
  ASSERT_EQ(pages, 9);
  for (int visit = -1; visit < pages; ++visit) {
    OkWithoutChanges(visit);
    const Snapshot after = Take();
    EXPECT_TRUE(after.catalogue == before.catalogue) << "visited " << visit;
    EXPECT_EQ(after.registry, before.registry) << "visited " << visit;
    EXPECT_EQ(after.desktop, before.desktop) << "visited " << visit;
  }
  EXPECT_EQ(FilesUnder(desktop_.Path("config"))["/mimeapps.list"], QByteArray(kOtherPlayersDefaults));
  EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(menu_reloads, 0);
}

TEST_F(UntouchedSheetTest, SettingsOutOfTheirRangesShowTheDefaultsAndStayAsStored) {
  struct Stored {
    const char* name;
    int value;
  };
  for (const Stored& s : {Stored{"Volume Control\\AdjustmentStep", -40}, Stored{"Volume Control\\MuteLevel", 9999},
                          Stored{"General\\RecallHours", -1}, Stored{"General\\ExitNoDiscSecs", -5},
                          Stored{"General\\SkipTime", -3}, Stored{"General\\ClickCommand", 999},
                          Stored{"Mail\\ServerPort", -1}, Stored{"Internet\\HTTPProxyPort", 70000},
                          Stored{"Internet\\UseProxy", 1}, Stored{"Internet\\SearchEngine", 42},
                          Stored{"Display\\PopupTracks", -3}}) {
    store_->SetSetting(s.name, s.value);
  }
  store_->SetSetting("General\\MenuShape2", "1,2,x,-7");  // not a list of commands
  SetRegistryInt("General", "DaysBetweenChecks", -2);
  SetRegistryInt("General", "DefPlayer", 7);
  SetRegistryString("General", "PlayerCmdLine", "");
  StartWithDisc();
  const Snapshot before = Take();
  {
    COptionsSheet sheet(ShellContext());
    auto* volume = sheet.FindPage<dialogs::CVolumePage>()->ui();
    EXPECT_EQ(volume->step->value(), 13);
    EXPECT_EQ(volume->muteLevel->value(), 25);
    auto* prefs = sheet.FindPage<dialogs::CPlayPrefsPage>()->ui();
    EXPECT_EQ(prefs->recallHours->value(), 2);
    EXPECT_EQ(prefs->exitNoDiscSecs->value(), 60);
    EXPECT_EQ(sheet.FindPage<dialogs::CMailWebPage>()->ui()->port->value(), 25);
    EXPECT_EQ(sheet.FindPage<dialogs::CInternetPage>()->ui()->proxyPort->value(), 80);
    EXPECT_EQ(sheet.FindPage<dialogs::CMiscPage>()->ui()->days->value(), 15);
    sheet.show();
    for (int i = 0; i < sheet.GetPageCount(); ++i) sheet.SetActivePage(i);
    sheet.accept();
    EXPECT_FALSE(sheet.isVisible());
  }
  const Snapshot after = Take();
  EXPECT_TRUE(after.catalogue == before.catalogue);
  EXPECT_EQ(after.registry, before.registry);
  EXPECT_EQ(after.desktop, before.desktop);
  EXPECT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
}

TEST_F(UntouchedSheetTest, ChangingOnePageWritesOnlyTheValueChanged) {
  StartWithDisc();
  const Snapshot before = Take();
  {
    COptionsSheet sheet(ShellContext());
    sheet.FindPage<dialogs::CMiscPage>()->ui()->runWizard->setChecked(false);
    sheet.show();
    sheet.accept();
  }
  Snapshot after = Take();
  EXPECT_TRUE(after.catalogue == before.catalogue);
  EXPECT_EQ(after.desktop, before.desktop);
  EXPECT_EQ(GetRegistryInt("General", "RunWizard", -1), 0);
  EXPECT_EQ(GetRegistryInt("General", "DaysBetweenChecks", -1), -1);
  EXPECT_EQ(GetRegistryInt("General", "DefPlayer", -1), 1);
}

TEST_F(UntouchedSheetTest, TheMailQuestionsComeOnlyWithAnEditOfTheirField) {
  StartWithDisc();
  struct Case {
    const char* server;  // null: left as shown
    const char* email;
    size_t questions;
  };
  for (const Case& c : {Case{nullptr, nullptr, 0}, Case{"smtp.example", nullptr, 0}, Case{nullptr, "me", 1},
                        Case{"", "me@example", 0}, Case{" ", "me@example", 1}}) {
    access_->SetString("Mail", "MailServer", "");
    access_->SetString("Mail", "EmailAddress", "");
    MessageCapture answers(MessageAnswer::kYes);
    dialogs::CMailWebPage page(Context());
    if (c.server) page.ui()->server->setText(c.server);
    if (c.email) page.ui()->email->setText(c.email);
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(answers.messages.size(), c.questions) << (c.server ? c.server : "-") << (c.email ? c.email : "-");
  }
}

}  // namespace
}  // namespace tunebay::testing
