// The Disc Options sheet and its general pages on real widgets (offscreen),
// over the engine with a disc-image drive and a fake catalogue: what each
// page shows for given settings, what it stores and which message the
// player gets when the sheet is confirmed.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "tunebay/dialogs/options/customize_page.h"
#include "tunebay/dialogs/options/desktop_shell.h"
#include "tunebay/dialogs/options/display_page.h"
#include "tunebay/dialogs/options/general_pages.h"
#include "tunebay/dialogs/options/play_prefs_page.h"
#include "tunebay/dialogs/options_sheet.h"
#include "tunebay/dialogs/tests/dialog_fixture.h"
#include "tunebay/registry_settings.h"
#include "tunebay/search_services.h"
#include "tunebay/upgrade_check.h"
#include "tunebay/tray/command_table.h"
#include "tunebay/tray/menu_shape.h"
#include "tunelib/kit/shell/shell_integration.h"
#include "tunelib/kit/tests/stand_in_desktop.h"
#include "ui_customize_page.h"
#include "ui_display_page.h"
#include "ui_mail_web_page.h"
#include "ui_menu_options_dialog.h"
#include "ui_misc_page.h"
#include "ui_play_prefs_page.h"
#include "ui_system_page.h"
#include "ui_tooltip_options_dialog.h"

namespace tunebay::testing {
namespace {

using dialogs::COptionsSheet;

std::vector<QString> TabTitles(const COptionsSheet& sheet) {
  std::vector<QString> titles;
  for (int i = 0; i < sheet.GetPageCount(); ++i) titles.push_back(sheet.GetTabControl()->tabText(i));
  return titles;
}

class OptionsSheetTest : public DialogFixture {};

TEST_F(OptionsSheetTest, PagesInOrderWithTitlesOnlyWhileADiscIsLoaded) {
  StartEngine();  // no disc in the drive
  ASSERT_EQ(engine_->state(), kStateNotReady);
  {
    COptionsSheet sheet(Context());
    EXPECT_EQ(sheet.windowTitle(), "Disc Options   ");
    EXPECT_EQ(TabTitles(sheet), (std::vector<QString>{"Play preferences", "Volume control", "Internet", "Mail && Web",
                                                      "Customize", "Display", "System", "Miscellaneous"}));
    auto* prefs = sheet.FindPage<dialogs::CPlayPrefsPage>();
    EXPECT_EQ(prefs->ui()->editFor->count(), 1);
    EXPECT_FALSE(prefs->ui()->playList->isEnabled());
    EXPECT_FALSE(sheet.GetButtons()->button(QDialogButtonBox::Apply)->isVisible());
  }
  WriteDisc("track silence 20\n");
  LoadAndPoll();
  ASSERT_NE(engine_->state(), kStateNotReady);
  COptionsSheet sheet(Context());
  EXPECT_EQ(TabTitles(sheet).front(), "Titles");
  auto* prefs = sheet.FindPage<dialogs::CPlayPrefsPage>();
  EXPECT_EQ(prefs->ui()->editFor->count(), 2);
  EXPECT_EQ(prefs->ui()->editFor->itemText(1), "This disc only");
  EXPECT_TRUE(prefs->ui()->playList->isEnabled());
}

TEST_F(OptionsSheetTest, ExitOptionsFollowEachOtherAndEnableTheirEdits) {
  StartWithDisc();
  dialogs::CPlayPrefsPage page(Context());
  auto* ui = page.ui();
  // Defaults: stop on exit, no eject, no exit without a disc, 60 seconds.
  EXPECT_TRUE(ui->stopOnExit->isChecked());
  EXPECT_FALSE(ui->ejectOnExit->isChecked());
  EXPECT_FALSE(ui->exitNoDiscSecs->isEnabled());
  EXPECT_EQ(ui->exitNoDiscSecs->value(), 60);
  EXPECT_TRUE(ui->recallHours->isEnabled());  // "RecallPos" defaults to 1

  ui->stopOnExit->setChecked(false);
  ui->ejectOnExit->setChecked(true);  // sets stop again
  EXPECT_TRUE(ui->stopOnExit->isChecked());
  ui->stopOnExit->setChecked(false);  // clears eject
  EXPECT_FALSE(ui->ejectOnExit->isChecked());
  ui->exitNoDisc->setChecked(true);
  EXPECT_TRUE(ui->exitNoDiscSecs->isEnabled());
  EXPECT_TRUE(ui->secondsLabel->isEnabled());
  ui->recallPos->setChecked(false);
  EXPECT_FALSE(ui->recallHours->isEnabled());
  EXPECT_FALSE(ui->hoursLabel->isEnabled());
}

TEST_F(OptionsSheetTest, EachSetIsWrittenWhereItBelongsOnlyWhenChanged) {
  store_->SetSetting("General\\AutoStart", 0);
  StartWithDisc();
  const uint32_t disc = DiscId();
  dialogs::CPlayPrefsPage page(Context());
  auto* ui = page.ui();
  EXPECT_FALSE(ui->autoStart->isChecked());  // the general value
  // "This disc only": the disc's set takes the general values as defaults.
  ui->editFor->setCurrentIndex(1);
  emit ui->editFor->activated(1);
  EXPECT_FALSE(ui->autoStart->isChecked());
  ui->randomPlay->setChecked(true);
  ui->recallHours->setValue(720);
  ui->exitNoDisc->setChecked(true);
  ui->exitNoDiscSecs->setValue(3600);
  page.Apply();

  EXPECT_EQ(access_->GetDiscInt(disc, "RandomPlay", -1), 1);
  EXPECT_EQ(access_->GetDiscInt(disc, "RecallHours", -1), 720);
  EXPECT_EQ(access_->GetDiscInt(disc, "AutoStart", -1), -1);  // untouched: follows the general value
  EXPECT_EQ(SettingInt("General\\RandomPlay"), -12345);  // set 0 was not changed
  EXPECT_EQ(SettingInt("General\\ExitNoDisc"), 1);
  EXPECT_EQ(SettingInt("General\\ExitNoDiscSecs"), 3600);
  EXPECT_EQ(SettingInt("General\\StopOnExit"), -12345);  // not changed
  EXPECT_EQ(Messages(), std::vector<uint32_t>{dialogs::kMsgReloadPlayPrefs});
}

TEST_F(OptionsSheetTest, OutOfRangeFieldsAreRefused) {
  StartWithDisc();
  dialogs::CPlayPrefsPage page(Context());
  auto* ui = page.ui();
  ui->exitNoDisc->setChecked(true);
  struct Case {
    QSpinBox* spin;
    const char* typed;
    int kept;
  };
  for (const Case& c : {Case{ui->exitNoDiscSecs, "3601", 360}, Case{ui->recallHours, "721", 72},
                        Case{ui->recallHours, "0", 1}}) {
    c.spin->selectAll();
    QTest::keyClicks(c.spin, c.typed);
    EXPECT_LE(c.spin->value(), c.spin->maximum()) << c.typed;
    EXPECT_GE(c.spin->value(), c.spin->minimum()) << c.typed;
  }
  // A value that is not a number at all makes the page refuse to be left,
  // and the set selection goes back.
  ui->recallHours->findChild<QLineEdit*>()->setText("");
  messages_.messages.clear();
  EXPECT_FALSE(page.OnKillActive());
  ui->editFor->setCurrentIndex(1);
  emit ui->editFor->activated(1);
  EXPECT_EQ(ui->editFor->currentIndex(), 0);
  EXPECT_EQ(messages_.Texts().front(), "Please enter an integer between 1 and 720.");
}

TEST_F(OptionsSheetTest, RandomForThisDiscReshufflesAndRestartsWhenTheSheetCloses) {
  StartWithDisc("track silence 5\ntrack silence 5\ntrack silence 5\ntrack silence 5\ntrack silence 5\n"
                "track silence 5\ntrack silence 5\ntrack silence 5\n");
  engine_->PlayPlayListEntry(3);
  PlayFor(10);
  engine_->Poll();
  ASSERT_EQ(engine_->state(), kStatePlaying);
  const std::vector<int> before(engine_->playOrder(), engine_->playOrder() + engine_->playOrderCount());
  clock_.AdvanceMs(777);
  WhenModal([this] {
    auto* sheet = qobject_cast<COptionsSheet*>(engine_->openDialog());
    ASSERT_NE(sheet, nullptr);
    auto* ui = sheet->FindPage<dialogs::CPlayPrefsPage>()->ui();
    ui->editFor->setCurrentIndex(1);
    emit ui->editFor->activated(1);
    ui->randomPlay->setChecked(true);
    sheet->GetButtons()->button(QDialogButtonBox::Ok)->click();
  });
  dialogs::RunDiscOptions(Context());
  EXPECT_EQ(engine_->openDialog(), nullptr);
  const std::vector<int> after(engine_->playOrder(), engine_->playOrder() + engine_->playOrderCount());
  EXPECT_NE(after, before);
  // Playing again from the first entry of the new order.
  EXPECT_EQ(DeviceStatus().position, Tmsf(after.front() + 1, 0, 0, 0));
}

TEST_F(OptionsSheetTest, ASecondRequestRaisesTheOpenSheetInsteadOfOpeningAnother) {
  StartWithDisc();
  int sheets = 0;
  WhenModal([&] {
    QObject* first = engine_->openDialog();
    ASSERT_NE(first, nullptr);
    dialogs::RunDiscOptions(Context());  // returns at once
    EXPECT_EQ(engine_->openDialog(), first);
    for (QWidget* w : QApplication::topLevelWidgets()) sheets += qobject_cast<COptionsSheet*>(w) && w->isVisible();
    qobject_cast<QDialog*>(first)->reject();
  });
  dialogs::RunDiscOptions(Context());
  EXPECT_EQ(sheets, 1);
  EXPECT_TRUE(sent.empty());  // Cancel applies nothing
}

TEST_F(OptionsSheetTest, DisplayPageStoresRegistrySettingsAndTheDialogsResults) {
  SetRegistryInt("Display", "ActiveCaption2", 0x0000FF);
  StartWithDisc();
  dialogs::CDisplayPage page(Context());
  auto* ui = page.ui();
  ui->element->setCurrentIndex(1);
  EXPECT_EQ(ui->color->GetColor(), QColor(255, 0, 0));  // 0x00BBGGRR
  ui->element->setCurrentIndex(2);
  page.SetElementColor(QColor(0x12, 0x34, 0x56));
  ui->standardCaptions->setChecked(true);
  ui->useDesktopNotifications->setChecked(true);

  WhenModal([] {
    auto* dialog = qobject_cast<dialogs::CTooltipOptionsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* d = dialog->ui();
    EXPECT_EQ(d->status->currentText(), "Playing");
    d->format->setText("playing %t");
    d->status->setCurrentIndex(3);  // the edit goes into "Playing" first
    d->format->setText("paused %t");
    d->popupOnNewDisc->setChecked(false);
    d->ok->click();
  });
  page.EditTooltipOptions();
  WhenModal([] {
    auto* dialog = qobject_cast<dialogs::CMenuOptionsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->ui()->popupTracks->setValue(99);
    dialog->ui()->showMenuBitmap->setChecked(false);
    dialog->ui()->ok->click();
  });
  page.EditMenuOptions();
  page.Apply();

  EXPECT_EQ(GetRegistryInt("Display", "InactiveCaption", -1), 0x563412);
  EXPECT_EQ(GetRegistryInt("Display", "ActiveCaption2", -1), 0x0000FF);
  EXPECT_EQ(GetRegistryInt("Display", "DisableGradient", -1), 1);
  EXPECT_EQ(GetRegistryInt("Display", "DisableBackground", -1), -1);  // not changed
  EXPECT_EQ(access_->GetString("Display", "TipFmt", ""), "playing %t");
  EXPECT_EQ(access_->GetString("Display", "PausedTipFmt", ""), "paused %t");
  EXPECT_EQ(SettingInt("Display\\PopupTipOnNewDisc"), 0);
  EXPECT_EQ(SettingInt("Display\\PopupTipOnNewTrack"), -12345);
  EXPECT_EQ(SettingInt("Display\\PopupTracks"), 99);
  EXPECT_EQ(SettingInt("Display\\ShowMenuBitmap"), 0);
  EXPECT_EQ(SettingInt("Display\\UseDesktopNotifications"), 1);
  EXPECT_EQ(Messages(), std::vector<uint32_t>{dialogs::kMsgReloadDisplay});
}

TEST_F(OptionsSheetTest, SystemPageRefusesACustomPlayerWithoutCommandLine) {
  store_->SetSetting("General\\Drive", "E:");
  StartWithDisc();
  std::vector<std::pair<int, std::string>> registered;
  dialogs::OptionsContext context = Context();
  context.shell.register_player = [&](int kind, const std::string& line) { registered.emplace_back(kind, line); };
  COptionsSheet sheet(context);
  auto* page = sheet.FindPage<dialogs::CSystemPage>();
  auto* ui = page->ui();
  EXPECT_EQ(ui->drive->currentText(), "E:");
  EXPECT_FALSE(ui->commandLine->isEnabled());
  EXPECT_FALSE(ui->autoPlay->isEnabled());  // no shell hook for it
  ui->playerCustom->setChecked(true);
  EXPECT_TRUE(ui->commandLine->isEnabled());
  EXPECT_TRUE(ui->browse->isEnabled());
  sheet.show();
  sheet.accept();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.GetPage(sheet.GetActiveIndex()), page);
  EXPECT_EQ(messages_.Texts().back(), "Command line required.");
  EXPECT_TRUE(sent.empty());

  ui->commandLine->setText("/usr/bin/cdplayer --play");
  ui->releaseDevice->setChecked(true);
  ui->drive->setCurrentIndex(0);
  sheet.accept();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(GetRegistryInt("General", "DefPlayer", -1), 2);
  EXPECT_EQ(GetRegistryString("General", "PlayerCmdLine", ""), "/usr/bin/cdplayer --play");
  EXPECT_EQ(registered, (std::vector<std::pair<int, std::string>>{{2, "/usr/bin/cdplayer --play"}}));
  EXPECT_EQ(access_->GetString("General", "Drive", ""), "D:");
  EXPECT_EQ(SettingInt("System\\ReleaseDevice"), 1);
  // Only the changed page wrote and told the player.
  EXPECT_EQ(Messages(), std::vector<uint32_t>{dialogs::kMsgReloadSystem});
  EXPECT_EQ(menu_reloads, 0);
}

TEST_F(OptionsSheetTest, SystemPageSetsTheDesktopsAutostartAndDiscHandler) {
  StandInDesktop desktop;
  StartWithDisc();
  dialogs::OptionsContext context = Context();
  context.shell = dialogs::DesktopShellHooks("/music/My Discs.rkc");
  {
    dialogs::CSystemPage page(context);
    EXPECT_FALSE(page.ui()->runOnStartup->isChecked());
    page.ui()->runOnStartup->setChecked(true);
    page.ui()->autoPlay->setChecked(true);
    page.Apply();
  }
  EXPECT_TRUE(IsAutoStartEnabled());
  QFile entry(desktop.Path("config/autostart/tunebay.desktop"));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().contains(" /nologo \"/db:/music/My Discs.rkc\"\n"));
  EXPECT_TRUE(IsAudioCdAutoplaySet());
  EXPECT_TRUE(IsDefaultCdPlayer());
  dialogs::CSystemPage page(context);
  EXPECT_TRUE(page.ui()->runOnStartup->isChecked());
  page.ui()->runOnStartup->setChecked(false);
  page.Apply();
  EXPECT_FALSE(IsAutoStartEnabled());
}

TEST_F(OptionsSheetTest, MailPageAsksAboutServerAndAddress) {
  StartWithDisc();
  struct Case {
    const char* server;
    const char* email;
    MessageAnswer answer;
    bool stored;
    size_t questions;
  };
  for (const Case& c : {Case{"smtp.example", "me@example", MessageAnswer::kNo, true, 0},
                        Case{"smtp.example", "no-at-sign", MessageAnswer::kNo, false, 1},
                        Case{"smtp.example", "no-at-sign", MessageAnswer::kYes, true, 1},
                        Case{"", "me@example", MessageAnswer::kNo, false, 1},
                        Case{"", "", MessageAnswer::kYes, true, 2}}) {
    MessageCapture questions(c.answer);
    access_->SetString("Mail", "EmailAddress", "old");
    dialogs::CMailWebPage page(Context());
    page.ui()->server->setText(c.server);
    page.ui()->email->setText(c.email);
    const bool ok = page.OnApply();
    EXPECT_EQ(ok, c.stored) << c.server << " " << c.email;
    EXPECT_EQ(questions.messages.size(), c.questions) << c.server << " " << c.email;
    EXPECT_EQ(access_->GetString("Mail", "EmailAddress", ""), c.stored ? c.email : "old");
  }
}

// The page shows the engine the search commands use, whatever is stored,
// and an untouched page stores no engine.
TEST_F(OptionsSheetTest, MailPageShowsTheEngineInForceAndAnUntouchedPageStoresNone) {
  StartWithDisc();
  struct Case {
    int old_index;  // -1: none stored
    const char* stored;
    const char* shown;
  };
  for (const Case& c : {Case{-1, nullptr, "duckduckgo"}, Case{0, nullptr, "duckduckgo"},
                        Case{7, nullptr, "duckduckgo"}, Case{5, nullptr, "musicbrainz"},
                        Case{42, nullptr, "duckduckgo"}, Case{0, "musicbrainz", "musicbrainz"},
                        Case{-1, "no-such-engine", "duckduckgo"}, Case{-1, "custom", "duckduckgo"}}) {
    access_->WriteBack();
    auto& settings = store_->records[{kRecordKindGlobal, 0}];
    settings.erase(u"Internet\\SearchEngine");
    settings.erase(u"Internet\\WebSearch");
    if (c.old_index >= 0) store_->SetSetting("Internet\\SearchEngine", c.old_index);
    if (c.stored) store_->SetSetting("Internet\\WebSearch", c.stored);
    dialogs::CMailWebPage page(Context());
    EXPECT_EQ(page.searchEngine(), c.shown) << c.old_index << " " << (c.stored ? c.stored : "");
    ASSERT_NE(page.engineButton(c.shown), nullptr);
    EXPECT_TRUE(page.engineButton(c.shown)->isChecked());
    EXPECT_FALSE(page.ui()->customAddress->isEnabled());
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(WebSearchInForce(access_.get()).id, c.shown);
    EXPECT_EQ(access_->FindString("Internet", "WebSearch"),
              c.stored ? std::optional<std::string>(c.stored) : std::nullopt);
  }
  dialogs::CMailWebPage page(Context());
  page.engineButton("musicbrainz")->setChecked(true);
  page.ui()->lyricsLrclib->setChecked(true);
  EXPECT_TRUE(page.OnApply());
  EXPECT_EQ(access_->GetString("Internet", "WebSearch", ""), "musicbrainz");
  EXPECT_EQ(access_->GetString("Internet", "LyricsService", ""), "lrclib");
  dialogs::CMailWebPage again(Context());
  EXPECT_TRUE(again.engineButton("musicbrainz")->isChecked());
  EXPECT_TRUE(again.ui()->lyricsLrclib->isChecked());
}

TEST_F(OptionsSheetTest, MailPageTakesAUserDefinedEngineOnlyWhenItIsUsable) {
  StartWithDisc();
  struct Case {
    const char* name;
    const char* address;
    bool stored;
    const char* says;  // part of the message, if refused
  };
  for (const Case& c : {Case{"Mine", "ftp://s.example/%s", false, "http:// or https://"},
                        Case{"Mine", "https://s.example/find?q=", false, "%s exactly once"},
                        Case{"Mine", "https://s.example/?q=%s;reboot", false, "must not contain"},
                        Case{"", "https://s.example/find?q=%s", false, "Enter a name"},
                        Case{"Mine", "https://s.example/find?q=%s", true, nullptr}}) {
    MessageCapture messages;
    dialogs::CMailWebPage page(Context());
    page.ui()->engineCustom->setChecked(true);
    EXPECT_TRUE(page.ui()->customAddress->isEnabled());
    page.ui()->customName->setText(c.name);
    page.ui()->customAddress->setText(c.address);
    EXPECT_EQ(page.OnApply(), c.stored) << c.address;
    if (c.stored) {
      EXPECT_TRUE(messages.messages.empty());
    } else {
      ASSERT_EQ(messages.messages.size(), 1u) << c.address;
      EXPECT_NE(messages.Texts()[0].find(c.says), std::string::npos) << messages.Texts()[0];
    }
    EXPECT_EQ(WebSearchInForce(access_.get()).id, c.stored ? "custom" : "duckduckgo") << c.address;
  }
  EXPECT_EQ(WebSearchInForce(access_.get()).name, "Mine");
  dialogs::CMailWebPage page(Context());
  EXPECT_TRUE(page.ui()->engineCustom->isChecked());
  EXPECT_EQ(page.ui()->customAddress->text(), "https://s.example/find?q=%s");
}

TEST_F(OptionsSheetTest, MiscPageStoresTheUpgradeCheckOfAFeed) {
  StartWithDisc();
  SetRegistryString("General", kUpgradeFeedKey, "http://127.0.0.1:1/feed");
  dialogs::CMiscPage page(Context());
  auto* ui = page.ui();
  EXPECT_EQ(ui->databasePath->text().toStdString(), access_->path());
  EXPECT_TRUE(ui->databasePath->isReadOnly());
  EXPECT_EQ(ui->days->value(), 15);
  EXPECT_TRUE(ui->feedNote->isHidden());
  EXPECT_TRUE(ui->autoCheckUpgrade->isEnabled() && ui->autoCheckUpgrade->isChecked());
  ui->autoCheckUpgrade->setChecked(false);
  EXPECT_FALSE(ui->days->isEnabled());
  ui->checkNow->click();
  page.Apply();
  EXPECT_EQ(GetRegistryInt("General", "AutoCheckUpgrade", -1), 0);
  EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, int>>{{dialogs::kMsgCheckUpgrade, 1}}));
}

// Without a feed address nothing is checked: the page says so, shows no
// schedule, and Check Now asks for the address in the page's field.
TEST_F(OptionsSheetTest, MiscPageWithoutAFeedOffersTheAddressField) {
  StartWithDisc();
  SetRegistryInt("General", "AutoCheckUpgrade", 1);
  MessageCapture messages;
  dialogs::CMiscPage page(Context());
  auto* ui = page.ui();
  EXPECT_FALSE(ui->feedNote->isHidden());
  EXPECT_NE(ui->feedNote->text().indexOf("No release feed address is set"), -1);
  EXPECT_FALSE(ui->autoCheckUpgrade->isEnabled());
  EXPECT_FALSE(ui->autoCheckUpgrade->isChecked()) << "no schedule is claimed";
  EXPECT_FALSE(ui->days->isEnabled());
  EXPECT_TRUE(ui->checkNow->isEnabled());
  ui->checkNow->click();
  EXPECT_TRUE(sent.empty());
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.Texts()[0].find("Release feed address"), std::string::npos) << messages.Texts()[0];
  EXPECT_EQ(ui->feedLabel->buddy(), ui->feedAddress);
  page.Apply();
  EXPECT_EQ(GetRegistryInt("General", "AutoCheckUpgrade", -1), 1) << "the stored schedule is kept";
  EXPECT_EQ(GetRegistryString("General", kUpgradeFeedKey, "<unset>"), "<unset>");

  // Not a Web address: refused with a message.
  ui->feedAddress->setText("ftp://releases.example/feed");
  EXPECT_FALSE(page.OnApply());
  EXPECT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(GetRegistryString("General", kUpgradeFeedKey, "<unset>"), "<unset>");

  // An address brings back the stored schedule, and Check Now uses it.
  ui->feedAddress->setText("http://127.0.0.1:1/feed");
  EXPECT_TRUE(ui->feedNote->isHidden());
  EXPECT_TRUE(ui->autoCheckUpgrade->isEnabled() && ui->autoCheckUpgrade->isChecked());
  EXPECT_TRUE(ui->days->isEnabled());
  ui->checkNow->click();
  EXPECT_EQ(GetRegistryString("General", kUpgradeFeedKey, ""), "http://127.0.0.1:1/feed");
  EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, int>>{{dialogs::kMsgCheckUpgrade, 1}}));
}

TEST_F(OptionsSheetTest, CustomizePageEditsTheShapeAndRequiresExitAndOptions) {
  StartWithDisc();
  dialogs::CCustomizePage page(Context());
  auto* ui = page.ui();
  EXPECT_EQ(page.shape(), tray::DefaultMenuShape());
  EXPECT_EQ(ui->click->currentData().toInt(), 4);
  EXPECT_EQ(ui->available->item(0)->text(), "--- separator ---");

  // Only Eject, a separator and Exit: Disc options missing.
  page.SetShape({tray::IndexOfCommand(tray::kCmdEject), 0, tray::IndexOfCommand(tray::kCmdExit)});
  EXPECT_FALSE(page.OnApply());
  EXPECT_EQ(messages_.Texts().back(), "The menu needs the commands Disc Options and Exit: please add them.");
  EXPECT_EQ(menu_reloads, 0);

  // Add a separator and Disc options: both appended, selected; the separator stays available.
  const int options = tray::IndexOfCommand(tray::kCmdDiscOptions);
  for (int row = 0; row < ui->available->count(); ++row) {
    const int index = ui->available->item(row)->data(Qt::UserRole).toInt();
    ui->available->item(row)->setSelected(index == 0 || index == options);
  }
  page.Add();
  EXPECT_EQ(page.shape().size(), 5u);
  EXPECT_EQ(page.shape()[3], 0);
  EXPECT_EQ(page.shape()[4], options);
  EXPECT_EQ(ui->inUse->selectedItems().size(), 2);
  EXPECT_EQ(page.available().front(), 0);
  // Move Disc options to the top: one step at a time, never beyond it.
  ui->inUse->clearSelection();
  ui->inUse->item(4)->setSelected(true);
  for (int i = 0; i < 6; ++i) page.Move(-1);
  EXPECT_EQ(page.shape().front(), options);
  EXPECT_FALSE(ui->moveUp->isEnabled());

  ui->skipTime->setValue(60);
  ui->doubleClick->setCurrentIndex(0);  // None
  ASSERT_TRUE(page.OnApply());
  int stored[8] = {};
  ASSERT_EQ(access_->GetIntList("General", "MenuShape2", 8, stored), 5);
  EXPECT_EQ(std::vector<int>(stored, stored + 5), page.shape());
  EXPECT_EQ(SettingInt("General\\DblClickCommand"), -1);
  EXPECT_EQ(SettingInt("General\\SkipTime"), 60);
  EXPECT_EQ(menu_reloads, 1);
}

}  // namespace
}  // namespace tunebay::testing
