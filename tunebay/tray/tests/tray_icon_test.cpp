// The tray on the real engine (a disc image in a virtual drive, the device
// playing by exact sector counts, a manual clock) with real widgets on Qt's
// offscreen platform: pictures by state, the tooltip text, the tips and
// their 8 seconds, hover, the menu and its commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "rekka/pages/page_address.h"
#include "tunebay/tests/engine_fixture.h"
#include "tunebay/tray/command_table.h"
#include "tunebay/tray/menu_shape.h"
#include "tunebay/tray/tip_format.h"
#include "tunebay/tray/tip_placement.h"
#include "tunebay/tray/tray_icon.h"
#include "tunelib/kit/tests/stand_in_desktop.h"

namespace tunebay::tray {
namespace {

namespace cd = vantrel::cdaudio;

constexpr char kThreeTracks[] = "track silence 10\ntrack silence 10\ntrack silence 10\n";

class Tray : public tunebay::testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    store_->SetSetting("General\\AutoStart", 0);
  }
  void TearDown() override {
    tray_.reset();
    EngineFixture::TearDown();
  }
  // The tray connects before the engine starts, as in the program.
  void StartWithTray(TrayHooks hooks = {}) {
    OpenCatalogue();
    engine_ = std::make_unique<CPlayerWnd>(access_.get(), &clock_, drive_, -1);
    tray_ = std::make_unique<CTrayIcon>(engine_.get(), access_.get(), &clock_, std::move(hooks));
    tray_->setCursorSource([this] { return cursor_; });
    tray_->Attach();
    ASSERT_TRUE(engine_->Start());
    Idle();
  }
  void PlayAndPoll(int entry) {
    engine_->PlayPlayListEntry(entry);
    PlayFor(75);
    engine_->Poll();
  }
  // The menu as it opens now; the action of a command id.
  QAction* MenuAction(int id) {
    tray_->menu()->Fill(tray_->CurrentMenu(), true);
    for (QAction* action : tray_->menu()->actions()) {
      if (action->property(kCommandProperty).toInt() == id) return action;
    }
    return nullptr;
  }

  std::unique_ptr<CTrayIcon> tray_;
  QPoint cursor_{1000, 20};
};

TEST_F(Tray, ThePictureFollowsTheStateAndIsSetOnlyWhenItChanges) {
  WriteDisc(kThreeTracks);
  StartWithTray();
  EXPECT_EQ(tray_->picture(), TrayPicture::kIdle);
  EXPECT_EQ(tray_->tooltipText(), "Artist / Title");
  const int set = tray_->pictureChanges();
  for (int i = 0; i < 5; ++i) engine_->Poll();
  EXPECT_EQ(tray_->pictureChanges(), set) << "an idle player does not redraw its icon";

  // Playing: the two phases take turns at every poll.
  PlayAndPoll(0);
  const auto first = tray_->picture();
  engine_->Poll();
  EXPECT_NE(tray_->picture(), first);
  EXPECT_TRUE(first == TrayPicture::kPlaying0 || first == TrayPicture::kPlaying1);
  EXPECT_EQ(tray_->tooltipText(), "Track 01 - 0:01");

  // Without animation: phase 0, and no redraw while the picture stays.
  access_->SetInt("Display", "DisableTrayAnimation", 1);
  tray_->ReloadDisplaySettings();
  engine_->Poll();
  EXPECT_EQ(tray_->picture(), TrayPicture::kPlaying0);
  const int playing = tray_->pictureChanges();
  engine_->Poll();
  engine_->Poll();
  EXPECT_EQ(tray_->pictureChanges(), playing);

  engine_->PauseResume();
  engine_->Poll();
  EXPECT_EQ(tray_->picture(), TrayPicture::kPaused0);
  EXPECT_EQ(tray_->tooltipText(), "Track 01 - 0:01 [paused]");
  EjectAndPoll();
  EXPECT_EQ(tray_->picture(), TrayPicture::kNoDisc);
  EXPECT_EQ(tray_->tooltipText(), "No audio CD or disk not ready");
  RemoveDisc();
  WriteDisc("track data 5\n");
  LoadAndPoll();
  EXPECT_EQ(tray_->picture(), TrayPicture::kDataDisc);
}

TEST_F(Tray, PopupTipsFollowTheirSettingsAndGoAfterEightSeconds) {
  const struct {
    int on_disc, on_track;
    bool shown;
  } cases[] = {{1, 1, true}, {0, 1, true}, {1, 0, true}, {0, 0, false}};
  for (const auto& c : cases) {
    store_->SetSetting("Display\\PopupTipOnNewDisc", c.on_disc);
    store_->SetSetting("Display\\PopupTipOnNewTrack", c.on_track);
    WriteDisc(kThreeTracks);
    StartWithTray();
    CTipWnd* tip = tray_->tipWindow();
    EXPECT_EQ(tip && tip->IsShown(), c.shown) << c.on_disc << c.on_track;
    if (tip && tip->IsShown()) {
      EXPECT_EQ(tip->text().toStdString(), "Artist / Title");
      EXPECT_TRUE(tip->flags() & kTipHideAfterTimeout);
      clock_.AdvanceMs(7900);
      tip->Check();
      EXPECT_TRUE(tip->IsShown());
      clock_.AdvanceMs(100);
      tip->Check();
      EXPECT_FALSE(tip->IsShown());
    }
    tray_.reset();
    engine_.reset();
    access_->WriteBack();  // the next start reads the settings afresh
    RemoveDisc();
  }
}

TEST_F(Tray, ANewTrackUpdatesTheTipThatIsShown) {
  store_->SetSetting("General\\AutoStart", 1);
  WriteDisc(kThreeTracks);
  StartWithTray();
  PlayFor(75);
  engine_->Poll();  // the first track starts: its tip
  CTipWnd* tip = tray_->tipWindow();
  ASSERT_TRUE(tip && tip->IsShown());
  EXPECT_EQ(tip->text().toStdString(), "Track 01 - 0:01");
  PlayFor(75);
  engine_->Poll();
  EXPECT_EQ(tip->text().toStdString(), "Track 01 - 0:02");
}

TEST_F(Tray, TheHoverTipOpensWhenTheMouseRestsAndClosesWhenItLeaves) {
  store_->SetSetting("Display\\PopupTipOnNewDisc", 0);
  store_->SetSetting("Display\\PopupTipOnNewTrack", 0);
  WriteDisc(kThreeTracks);
  StartWithTray();
  tray_->MouseMoved();
  ASSERT_TRUE(tray_->hoverRunning());
  for (int i = 0; i < 3; ++i) tray_->HoverTick();
  EXPECT_FALSE(tray_->tipWindow() && tray_->tipWindow()->IsShown());
  tray_->HoverTick();  // the fourth tick at rest
  CTipWnd* tip = tray_->tipWindow();
  ASSERT_TRUE(tip && tip->IsShown());
  EXPECT_EQ(tip->flags(), kTipHideOnClick | kTipHideOnLeave | kTipHideAfterTimeout);
  EXPECT_FALSE(tray_->hoverRunning());
  cursor_ += QPoint(3, 0);
  tip->Check();
  EXPECT_FALSE(tip->IsShown());

  // A mouse that keeps moving within 8 pixels restarts the count; one that
  // moves further stops it.
  tray_->MouseMoved();
  cursor_ += QPoint(5, 0);
  tray_->HoverTick();
  EXPECT_TRUE(tray_->hoverRunning());
  cursor_ += QPoint(20, 0);
  tray_->HoverTick();
  EXPECT_FALSE(tray_->hoverRunning());

  // Standard tips: no hover tip; the system tooltip carries the text.
  access_->SetInt("Display", "UseStandardTips", 1);
  access_->SetString("Display", "StoppedTipFmt", std::string(300, 'x'));
  tray_->ReloadDisplaySettings();
  engine_->Poll();
  tray_->MouseMoved();
  EXPECT_FALSE(tray_->hoverRunning());
  EXPECT_EQ(tray_->icon()->toolTip().size(), kSystemTooltipLength);
}

TEST_F(Tray, MenuCommandsReachTheEngine) {
  std::vector<std::string> started;
  std::vector<std::string> browser_args;
  TrayHooks hooks;
  hooks.start_program = [&](const std::string& program, const std::vector<std::string>& args, std::string* error) {
    started.push_back(program);
    browser_args = args;
    *error = "No such file or directory";
    return false;
  };
  WriteDisc(kThreeTracks);
  StartWithTray(std::move(hooks));
  std::vector<int> shape = DefaultMenuShape();
  shape.insert(shape.begin(), 20);  // Next Track first
  ASSERT_EQ(access_->SetIntList("General", "MenuShape2", static_cast<int>(shape.size()), shape.data()), S_OK);
  tray_->ReloadMenuSettings();
  PlayAndPoll(0);

  QAction* next = MenuAction(kCmdNext);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->text(), "&Next Track");
  next->trigger();
  EXPECT_EQ(cd::TmsfTrack(DeviceStatus().position), 2);

  MenuAction(kCmdBrowse)->trigger();
  // The player's own catalogue, which need not be the browser's default.
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(QString::fromStdString(started[0]).endsWith("rekkaapp")) << started[0];
  ASSERT_EQ(browser_args.size(), 1u);
  rekka::pages::PageAddress page;
  ASSERT_EQ(rekka::pages::ParsePageAddress(browser_args[0], &page), S_OK) << browser_args[0];
  EXPECT_EQ(page.path, access_->path());
  EXPECT_EQ(page.kind, rekka::pages::PageKind::kDisc);
  EXPECT_EQ(page.disc_id, DiscId());
  EXPECT_EQ(messages_.Texts(),
            (std::vector<std::string>{"Could not start the CD database browser.\nNo such file or directory"}));

  // A disabled command does nothing, also when it arrives as a click command.
  engine_->setOpenDialog(&idle_context_);
  EXPECT_EQ(MenuAction(kCmdSubmit), nullptr) << "Submit, which sends nothing, is not in the menu";
  EXPECT_FALSE(MenuAction(kCmdExit)->isEnabled());
  QSignalSpy exits(tray_.get(), &CTrayIcon::exitRequested);
  tray_->commands()->Run(kCmdExit);
  EXPECT_EQ(exits.count(), 0);
  engine_->setOpenDialog(nullptr);
  tray_->commands()->Run(kCmdExit);
  EXPECT_EQ(exits.count(), 1);
  EXPECT_FALSE(tray_->icon()->isVisible());
}

// The volume program is looked up before it is started: a missing one is
// named with what to install, and nothing is started.
TEST_F(Tray, VolumeControlsSayWhichProgramToInstallWhenItIsMissing) {
  StandInDesktop desktop;  // PATH is its own, empty bin folder
  std::vector<std::string> started;
  TrayHooks hooks;
  hooks.start_program = [&](const std::string& program, const std::vector<std::string>& args, std::string*) {
    started.push_back(program + (args.empty() ? "" : " " + args[0]));
    return true;
  };
  WriteDisc(kThreeTracks);
  StartWithTray(std::move(hooks));
  tray_->commands()->Run(kCmdVolumeControls);
  EXPECT_TRUE(started.empty());
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_NE(messages_.Texts()[0].find("\"pavucontrol\" is not installed"), std::string::npos) << messages_.Texts()[0];
  EXPECT_NE(messages_.Texts()[0].find("Install the package pavucontrol"), std::string::npos);

  access_->SetString("Volume Control", "ExternalVolumeApp", "my-mixer --card 1");
  tray_->commands()->Run(kCmdVolumeControls);
  EXPECT_TRUE(started.empty());
  ASSERT_EQ(messages_.Texts().size(), 2u);
  EXPECT_NE(messages_.Texts()[1].find("\"my-mixer\" was not found"), std::string::npos) << messages_.Texts()[1];

  desktop.Recorder("my-mixer", desktop.Path("mixer-args"), 0);
  tray_->commands()->Run(kCmdVolumeControls);
  EXPECT_EQ(started, std::vector<std::string>{"my-mixer --card"});
  EXPECT_EQ(messages_.Texts().size(), 2u);
}

// The Find menu names the engine its searches open, as the Mail && Web
// page shows it.
TEST_F(Tray, TheFindMenuNamesTheEngineInForce) {
  store_->SetSetting("Internet\\SearchEngine", 7);
  WriteDisc(kThreeTracks);
  StartWithTray();
  auto find_menu_text = [this] {
    tray_->menu()->Fill(tray_->CurrentMenu(), true);
    for (QAction* action : tray_->menu()->actions()) {
      if (action->menu() && action->text().startsWith("F&ind on ")) return action->text();
    }
    return QString();
  };
  EXPECT_EQ(find_menu_text(), "F&ind on DuckDuckGo");
  access_->SetString("Internet", "WebSearch", "custom");
  access_->SetString("Internet", "CustomSearchName", "Rock & Find");
  access_->SetString("Internet", "CustomSearchAddress", "https://find.example/?q=%s");
  EXPECT_EQ(find_menu_text(), "F&ind on Rock && Find");
}

// Stopped, the click command and the menu offer Play, and both play.
TEST_F(Tray, AStoppedDiscPlaysFromTheClickCommandAndTheMenu) {
  WriteDisc(kThreeTracks);
  StartWithTray();
  for (const bool from_menu : {false, true}) {
    PlayAndPoll(1);
    engine_->Stop();
    engine_->Poll();
    ASSERT_EQ(engine_->state(), kStateIdle);
    QAction* play = MenuAction(kCmdPause);
    ASSERT_NE(play, nullptr) << "no Play in the stopped menu";
    EXPECT_EQ(play->text(), "&Play");
    if (from_menu) {
      play->trigger();
    } else {
      tray_->commands()->Run(ClickCommandId(4));  // the default click command
    }
    engine_->Poll();
    EXPECT_EQ(engine_->state(), kStatePlaying) << (from_menu ? "menu" : "click");
  }
}

// While a dialog is open the tray keeps working: the click command and the
// menu's commands run, those that would open a second dialog are disabled,
// and asking for one (from the tray, Exit, Acquire) brings the open one to
// the front; for a dialog the engine knows of and for any other modal one.
TEST_F(Tray, WhileADialogIsOpenTheTrayWorksAndRaisesIt) {
  int options_opened = 0;
  TrayHooks hooks;
  hooks.disc_options = [&] { ++options_opened; };
  WriteDisc(kThreeTracks);
  StartWithTray(std::move(hooks));
  PlayAndPoll(0);
  QWidget elsewhere;
  elsewhere.setWindowTitle("elsewhere");
  auto activate = [](QWidget* window) {
    window->show();
    window->activateWindow();
    return tunebay::testing::SpinUntil([window] { return QApplication::activeWindow() == window; });
  };

  QDialog sheet;
  sheet.setWindowTitle("sheet");
  engine_->setOpenDialog(&sheet);
  ASSERT_TRUE(activate(&sheet));
  QSignalSpy exits(tray_.get(), &CTrayIcon::exitRequested);
  const std::vector<std::pair<const char*, std::function<void()>>> askers = {
      {"Disc options", [&] { tray_->commands()->Run(kCmdDiscOptions); }},
      {"Exit from the tray", [&] { tray_->commands()->Run(kCmdExit); }},
      {"Exit (the desktop's Quit)", [&] { engine_->Exit(); }},
      {"Acquire", [&] { engine_->Acquire(); }},
  };
  for (const auto& [name, ask] : askers) {
    ASSERT_TRUE(activate(&elsewhere));
    ask();
    EXPECT_TRUE(tunebay::testing::SpinUntil([&] { return QApplication::activeWindow() == &sheet; }))
        << name << " did not bring the open dialog to the front";
  }
  EXPECT_EQ(options_opened, 0);
  EXPECT_EQ(exits.count(), 0);
  engine_->setOpenDialog(nullptr);
  sheet.hide();

  // A modal window the engine does not know of (the About box, a message).
  QDialog about;
  about.setWindowTitle("about");
  bool checked = false;
  QTimer::singleShot(0, &about, [&] {
    const auto close = qScopeGuard([&] { about.reject(); });
    ASSERT_TRUE(about.isVisible());
    EXPECT_FALSE(MenuAction(kCmdDiscOptions)->isEnabled());
    EXPECT_FALSE(MenuAction(kCmdAbout)->isEnabled());
    EXPECT_FALSE(MenuAction(kCmdExit)->isEnabled());
    QAction* second_track = MenuAction(kCmdFirstTrack + 1);
    ASSERT_NE(second_track, nullptr);
    second_track->trigger();
    PlayFor(75);
    engine_->Poll();
    EXPECT_EQ(cd::TmsfTrack(DeviceStatus().position), 2);
    tray_->commands()->Run(ClickCommandId(4));  // the click command: Pause
    engine_->Poll();
    EXPECT_EQ(engine_->state(), kStatePaused);
    MenuAction(kCmdPause)->trigger();  // Resume, from the menu
    engine_->Poll();
    EXPECT_EQ(engine_->state(), kStatePlaying);
    ASSERT_TRUE(activate(&elsewhere));
    tray_->commands()->Run(kCmdAbout);
    EXPECT_TRUE(tunebay::testing::SpinUntil([&] { return QApplication::activeWindow() == &about; }));
    // The desktop's Quit and Acquire meet the modal window too.
    for (const auto& [name, ask] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"Exit (the desktop's Quit)", [&] { engine_->Exit(); }}, {"Acquire", [&] { engine_->Acquire(); }}}) {
      ASSERT_TRUE(activate(&elsewhere));
      ask();
      EXPECT_TRUE(tunebay::testing::SpinUntil([&] { return QApplication::activeWindow() == &about; })) << name;
    }
    EXPECT_EQ(exits.count(), 0);
    checked = true;
  });
  about.exec();
  EXPECT_TRUE(checked);
  EXPECT_EQ(options_opened, 0);
}

// A tray host that draws menus itself (StatusNotifier) gets the actions:
// their plain texts, pictures and check marks must be complete without our
// drawing; and the remote-control code 0 opens the menu at its point.
TEST_F(Tray, OpenAndExploreNeedAMountedDataDisc) {
  int opened = 0;
  TrayHooks hooks;
  hooks.open_folder = [&](const std::string&, bool) { return ++opened > 0; };
  WriteDisc("track silence 2\ntrack data 2\n");
  StartWithTray(std::move(hooks));
  ASSERT_TRUE(engine_->hasDataTrack());
  QAction* open = MenuAction(kCmdOpen);
  ASSERT_NE(open, nullptr);
  open->trigger();
  // A disc image has no mount point: the reason, and no opener started.
  EXPECT_EQ(opened, 0);
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_NE(messages_.Texts()[0].find("is not mounted"), std::string::npos) << messages_.Texts()[0];
  EXPECT_NE(messages_.Texts()[0].find(cue_), std::string::npos) << "the device path is named";
}

TEST_F(Tray, TheMenuActionsCarryEverythingAHostDrawsAndOpenAtARemotePoint) {
  WriteDisc(kThreeTracks);
  StartWithTray();
  PlayAndPoll(0);
  engine_->PauseResume();
  QAction* resume = MenuAction(kCmdPause);
  ASSERT_NE(resume, nullptr);
  EXPECT_EQ(resume->text(), "&Resume");
  EXPECT_TRUE(resume->isCheckable() && resume->isChecked());
  EXPECT_FALSE(resume->icon().isNull());
  EXPECT_TRUE(resume->font().bold() || resume->font().weight() > QFont::Normal) << "the click command";
  QAction* track = MenuAction(kCmdFirstTrack);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->text(), "1. Track 01\t0:10");  // the title font is ours; the text is whole
  EXPECT_TRUE(track->isChecked());
  QMenu* lyrics = nullptr;
  for (QAction* action : tray_->menu()->actions()) {
    if (action->menu() && action->text() == "Find &Lyrics") lyrics = action->menu();
  }
  ASSERT_NE(lyrics, nullptr);
  EXPECT_EQ(lyrics->actions().front()->text(), "Find \"Track 01\" by Artist");

  engine_->HandleMessage(kMessageRemoteControl, kRemoteMenu, (300 << 16) | 200, "");
  ASSERT_TRUE(tunebay::testing::SpinUntil([&] { return tray_->menu()->isVisible(); }));
  EXPECT_EQ(tray_->menu()->pos(), QPoint(200, 300));
  EXPECT_EQ(tray_->menu()->actions().front()->text(), "&Eject");
  tray_->menu()->hide();
}

// The polls of an idle player leave the tooltip's text as it is; what it is
// made of can still change without a change of state, and the text follows.
TEST_F(Tray, AnIdleTooltipFollowsNewTitlesFormatsAndOrdersWithoutAStateChange) {
  WriteDisc(kThreeTracks);
  StartWithTray();
  for (int i = 0; i < 3; ++i) engine_->Poll();
  EXPECT_EQ(tray_->tooltipText(), "Artist / Title");

  access_->SetDiscString(DiscId(), "Artist", "Someone");
  engine_->ReloadTitles();
  EXPECT_EQ(tray_->tooltipText(), "Someone / Title");

  access_->SetString("Display", TipFormatFor(kStateIdle).key, "%s: %D, %T");
  tray_->ReloadDisplaySettings();
  engine_->Poll();
  EXPECT_EQ(tray_->tooltipText(), "Idle: Title, 0:30");

  const int one_track = 1;
  ASSERT_EQ(access_->SetDiscIntList(DiscId(), "PlayList", 1, &one_track), S_OK);
  engine_->RebuildOrder();
  engine_->Poll();
  EXPECT_EQ(tray_->tooltipText(), "Idle: Title, 0:10");
}

TEST_F(Tray, AStoredShapeOfManyEntriesAndOddTitlesStillMakeAMenu) {
  std::vector<int> shape(222);
  for (size_t i = 0; i < shape.size(); ++i) shape[i] = static_cast<int>(i % kCommandCount);
  WriteDisc(kThreeTracks);
  StartWithTray();
  ASSERT_EQ(access_->SetIntList("General", "MenuShape2", 222, shape.data()), S_OK);
  access_->SetDiscString(DiscId(), "Track1", "<b>Rock & Roll</b> @home");
  engine_->ReloadTitles();
  tray_->ReloadMenuSettings();
  tray_->menu()->Fill(tray_->CurrentMenu(), true);
  EXPECT_GT(tray_->menu()->actions().size(), 100);
  const QImage shot = tray_->menu()->grab().toImage();  // draws every item
  EXPECT_FALSE(shot.isNull());
  // A stored shape with an index past the table falls back to the default.
  shape[5] = 99;
  ASSERT_EQ(access_->SetIntList("General", "MenuShape2", 222, shape.data()), S_OK);
  tray_->ReloadMenuSettings();
  tray_->menu()->Fill(tray_->CurrentMenu(), true);
  EXPECT_EQ(tray_->menu()->actions().front()->text(), "&Eject");
}

// A disc of many tracks on a low screen: the menu stays one column that
// scrolls, on the screen, rather than splitting into columns.
TEST_F(Tray, AMenuTallerThanTheScreenStaysOneColumn) {
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "track silence 2\n";
  WriteDisc(forty);
  StartWithTray();
  CTrayMenu* menu = tray_->menu();
  menu->Fill(tray_->CurrentMenu(), true);
  menu->popup(QPoint(10, 10));
  ASSERT_TRUE(tunebay::testing::SpinUntil([&] { return menu->isVisible(); }));
  const QRect screen = menu->screen()->availableGeometry();
  ASSERT_LT(screen.height(), 801);
  EXPECT_TRUE(screen.contains(menu->geometry())) << "the menu stays on the screen";
  const int column = menu->actionGeometry(menu->actions().front()).left();
  for (QAction* action : menu->actions()) {
    EXPECT_EQ(menu->actionGeometry(action).left(), column) << action->text().toStdString();
  }
  menu->hide();
}

// Tips wrap at 300 pixels (also inside a word too long for a line), put
// "\n" lines one under the other and never leave the screen.
TEST(TipWindow, LongAndManyLinedTextsWrapAndStayOnScreen) {
  ManualClock clock;
  CTipWnd tip(&clock, [] { return QPoint(1000, 20); });
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  tip.Show(1000, 20, "Track 01 - 0:01", kTipHideAfterTimeout);
  const QSize one_line = tip.size();
  tip.Show(1000, 20, "Track 01\n0:01", kTipHideAfterTimeout);
  EXPECT_GT(tip.height(), one_line.height() * 3 / 2);
  EXPECT_LT(tip.width(), one_line.width());
  for (const std::string& text : {std::string(1024, 'W'), std::string(200, 'x') + " " + std::string(300, 'y')}) {
    tip.Show(1000, 20, text, kTipHideAfterTimeout);
    EXPECT_LE(tip.width(), kTipTextWidth + 12);
    EXPECT_TRUE(screen.contains(tip.geometry())) << text.size();
  }
  // A set text keeps the place's rules: still on screen, sized afresh.
  tip.SetText("short");
  EXPECT_LT(tip.width(), one_line.width());
  EXPECT_TRUE(screen.contains(tip.geometry()));

  // A click inside hides only a tip that says so; a change of the system's
  // fonts hides any.
  tip.Show(500, 300, "tip", kTipHideAfterTimeout);
  QTest::mouseClick(&tip, Qt::LeftButton);
  EXPECT_TRUE(tip.IsShown());
  tip.Show(500, 300, "tip", kTipHideOnClick);
  QTest::mouseClick(&tip, Qt::RightButton);
  EXPECT_FALSE(tip.IsShown());
  tip.Show(500, 300, "tip", 0);
  QEvent change(QEvent::ApplicationFontChange);
  QApplication::sendEvent(&tip, &change);
  EXPECT_FALSE(tip.IsShown());
}

}  // namespace
}  // namespace tunebay::tray

namespace tunebay::tray {
namespace {

// Each state's picture differs from the others at the smallest size, and
// has both a dark outline and light parts, so that it reads on light and on
// dark panels. With TUNEBAY_SHOTS set, a sheet of all pictures at 16 to 48
// pixels on a light and a dark ground is written there to be looked at.
TEST(TrayPictures, EveryStateReadsAtEverySizeOnLightAndDarkPanels) {
  const TrayPicture pictures[] = {TrayPicture::kPlaying0, TrayPicture::kPlaying1, TrayPicture::kPaused0,
                                  TrayPicture::kPaused1,  TrayPicture::kIdle,     TrayPicture::kNoDisc,
                                  TrayPicture::kDataDisc};
  const int sizes[] = {16, 22, 24, 32, 48};
  std::vector<QImage> smallest;
  for (TrayPicture picture : pictures) {
    for (int size : sizes) {
      const QImage image = TrayIcon(picture).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
      ASSERT_EQ(image.size(), QSize(size, size));
      int dark = 0, light = 0;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
          const QColor c = image.pixelColor(x, y);
          if (c.alpha() < 200) continue;
          if (c.lightness() < 60) ++dark;
          if (c.lightness() > 150) ++light;
        }
      }
      EXPECT_GT(dark, size / 2) << static_cast<int>(picture) << " at " << size << ": no outline";
      EXPECT_GT(light, size / 2) << static_cast<int>(picture) << " at " << size << ": nothing light";
      if (size == 16) smallest.push_back(image);
    }
  }
  for (size_t i = 0; i < smallest.size(); ++i) {
    for (size_t j = i + 1; j < smallest.size(); ++j) EXPECT_NE(smallest[i], smallest[j]) << i << " and " << j;
  }
  if (const char* folder = std::getenv("TUNEBAY_SHOTS")) {
    QImage sheet(12 + 7 * 56, 2 * (16 + 22 + 24 + 32 + 48 + 5 * 8), QImage::Format_ARGB32);
    QPainter p(&sheet);
    int y = 0;
    for (const QColor ground : {QColor(240, 240, 240), QColor(40, 40, 44)}) {
      for (int size : sizes) {
        p.fillRect(0, y, sheet.width(), size + 8, ground);
        for (size_t k = 0; k < std::size(pictures); ++k) {
          p.drawPixmap(8 + static_cast<int>(k) * 56, y + 4, TrayIcon(pictures[k]).pixmap(size, size));
        }
        y += size + 8;
      }
    }
    p.end();
    sheet.save(QString::fromUtf8(folder) + "/tray-pictures.png");
  }
}

// Trays hand out slots that are not square (22 x 38 in trayer): the picture
// is the square one, centred, not stretched; and a host that picks from the
// offered sizes finds the usual panel sizes.
TEST(TrayPictures, ASlotThatIsNotSquareGetsTheSquarePictureCentred) {
  const QIcon icon = TrayIcon(TrayPicture::kIdle);
  QImage slot(22, 38, QImage::Format_ARGB32_Premultiplied);
  slot.fill(Qt::transparent);
  QPainter p(&slot);
  icon.paint(&p, slot.rect());
  p.end();
  const QImage square = icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(slot.copy(0, 8, 22, 22), square);
  for (int y : {0, 7, 30, 37}) {
    for (int x = 0; x < 22; ++x) EXPECT_EQ(qAlpha(slot.pixel(x, y)), 0) << x << "," << y;
  }
  const QList<QSize> sizes = icon.availableSizes();
  for (int side : {16, 22, 24, 32, 48, 64}) EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
}

}  // namespace
}  // namespace tunebay::tray
