// The connection window around real lookups: progress and closing by itself
// on success, Cancel against a server that never answers, closing it while
// the worker runs, the remembered place, and the modal form.
#include "tunebay/lookup/connection_dlg.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QTreeWidget>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <thread>

#include "tunebay/lookup/match_chooser_dlg.h"
#include "tunebay/lookup/window_layout.h"
#include "tunebay/tests/engine_fixture.h"
#include "tunebay/tray/menu_model.h"
#include "tunebay/tray/tray_commands.h"
#include "tunebay/tray/command_table.h"
#include "tunebay/windows/message_window.h"
#include "tunelib/cddb/lookup.h"
#include "tunelib/cddb/testserver/test_processes.h"
#include "tunelib/kit/controls/anim_static.h"
#include "tunelib/kit/pictures/picture_library.h"

namespace tunebay {
namespace {

namespace cddb = vantrel::cddb;
using cddb::testing::TestServer;

class ConnectionWindow : public testing::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    CPictureLibrary::SetSearchFolders({QStringLiteral(TUNERES_FOLDER)});
    store_->SetSetting("Internet\\AlwaysConnect", 0);
    store_->SetSetting("Mail\\EmailAddress", "me@example.org");
    store_->SetSetting("Internet\\Protocol", 0);
    store_->SetSetting("Internet\\CDDBTimeout", 20);
    // The test server's disc 11000c03.
    WriteDisc("track silence 4\ntrack silence 3\ntrack silence 5\n");
  }
  void TearDown() override {
    CPictureLibrary::SetSearchFolders({});
    EngineFixture::TearDown();
  }

  // The engine with the window presenter; every fetch is counted when it
  // returns, so a test can wait for workers it has walked away from.
  void StartWith(const TestServer& server, const char* host = "127.0.0.1") {
    StartAt(host, server.nativePort());
  }
  void StartAt(const char* host, int port) {
    store_->SetSetting("Internet\\CDDBSite", host);
    store_->SetSetting("Internet\\CDDBPort", port);
    StartEngine();
    engine_->setLookupPresenter(&presenter_);
    engine_->setFetchFunction([this](cddb::LookupContext* context) {
      const HRESULT hr = cddb::FetchDiscInfo(context);
      ++returned_;
      return hr;
    });
    QObject::connect(engine_.get(), &CPlayerWnd::acquisitionFinished, [this](HRESULT hr) {
      ++finished_;
      result_ = hr;
    });
  }
  CConnectionDlg* Window() const { return qobject_cast<CConnectionDlg*>(engine_->openDialog()); }
  AcquisitionRunner* Runner() const { return engine_->findChild<AcquisitionRunner*>(); }

  ConnectionDlgPresenter presenter_;
  std::atomic<int> returned_{0};
  int finished_ = 0;
  HRESULT result_ = S_FALSE;
};

TEST_F(ConnectionWindow, ShowsEachStepAndClosesItselfOnSuccess) {
  TestServer server;
  ASSERT_TRUE(server.ok());
  StartWith(server, "localhost");  // through the resolver's helper
  engine_->Acquire();
  CConnectionDlg* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Acquire");
  EXPECT_TRUE(window->animation()->isVisibleTo(window));
  EXPECT_EQ(window->animation()->FrameCount(), 16);
  QStringList steps;
  QObject::connect(Runner(), &AcquisitionRunner::statusChanged,
                   [&](const QString& text) { steps << text.section('\n', 0, 0); });
  ASSERT_TRUE(testing::SpinUntil([&] { return finished_ == 1; }, 15000));
  EXPECT_EQ(result_, S_OK) << server.Log();
  EXPECT_EQ(steps, QStringList({"Connecting to", "Saying hello", "Sending request", "Reading data",
                                "Quitting"}));
  EXPECT_EQ(engine_->openDialog(), nullptr);
  Idle();
  EXPECT_EQ(store_->Disc(DiscId(), "Artist"), "Vantrel Ensemble");
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(ConnectionWindow, CancelOnAServerThatNeverAnswersEndsTheRunAndItsWorker) {
  TestServer server("silent");
  ASSERT_TRUE(server.ok());
  StartWith(server, "localhost");
  engine_->Acquire();
  CConnectionDlg* window = Window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(testing::SpinUntil([&] { return window->statusText().startsWith("Connecting to"); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // waiting for the greeting
  if (const char* shots = std::getenv("LOOKUP_SHOTS")) {  // a look under a real display
    testing::SpinUntil([&] { return false; }, 300);
    window->grab().save(QString::fromUtf8(shots) + "/connection.png");
  }
  if (const char* idle = std::getenv("LOOKUP_IDLE_SECONDS")) {  // the animation's cost, measured by hand
    const std::clock_t cpu = std::clock();
    QEventLoop wait;  // sleeps between events, as the program's loop does
    QTimer::singleShot(std::atoi(idle) * 1000, &wait, &QEventLoop::quit);
    wait.exec();
    std::printf("CPU while animating: %.1f%%\n",
                100.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC / std::atoi(idle));
  }
  QElapsedTimer since_click;
  since_click.start();
  window->cancelButton()->click();
  EXPECT_FALSE(window->isVisible());  // at once, not when the worker comes back
  ASSERT_TRUE(testing::SpinUntil([&] { return finished_ == 1 && returned_ == 1; }));
  std::printf("cancel to worker returned: %lld ms\n", static_cast<long long>(since_click.elapsed()));
  EXPECT_EQ(result_, E_ABORT);
  EXPECT_TRUE(messages_.messages.empty());  // Cancel ends silently
  Idle();
  EXPECT_EQ(store_->DiscInt(DiscId(), "Update"), -999999);
}

TEST_F(ConnectionWindow, ClosingTheWindowWhileTheWorkerRunsLosesNothing) {
  TestServer server("silent");
  ASSERT_TRUE(server.ok());
  StartWith(server);
  for (int run = 1; run <= 50; ++run) {
    engine_->Acquire();
    CConnectionDlg* window = Window();
    ASSERT_NE(window, nullptr) << run;
    if (run % 2 == 0) Idle();  // sometimes after the worker's first step
    window->close();
    ASSERT_TRUE(testing::SpinUntil([&] { return finished_ == run; })) << run;
    ASSERT_EQ(result_, E_ABORT);
    ASSERT_EQ(engine_->openDialog(), nullptr);
  }
  ASSERT_TRUE(testing::SpinUntil([&] { return returned_ == 50; }));
  Idle();
  EXPECT_EQ(store_->DiscInt(DiscId(), "Update"), -999999);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(ConnectionWindow, ReopensWhereItWasClosedOrMinimizedIfItWasClosedSo) {
  std::atomic<bool> release{false};
  auto waiting = [&release](cddb::LookupContext*) {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return S_OK;
  };
  auto run = [&](const std::function<void(CConnectionDlg*)>& while_open) {
    release = false;
    AcquisitionRunner runner(cddb::MemorySettings(), DiscTable(), waiting);
    runner.Start();
    CConnectionDlg window(&runner, "Acquire");
    window.CreateModeless();
    const bool minimized = window.isMinimized();
    const QPoint where = window.pos();
    while_open(&window);
    release = true;
    EXPECT_TRUE(testing::SpinUntil([&] { return !window.isVisible(); }));
    return std::make_pair(minimized, where);
  };
  run([](CConnectionDlg* window) { window->move(123, 77); });
  auto [minimized, where] = run([](CConnectionDlg* window) { window->showMinimized(); });
  EXPECT_FALSE(minimized);
  EXPECT_EQ(where, QPoint(123, 77));
  EXPECT_TRUE(LoadConnectionWindowLayout().minimized);
  EXPECT_TRUE(run([](CConnectionDlg*) {}).first);
}

// A run that waits until released, shown in a modeless window: the window's
// frame as it opened.
class WaitingRun {
 public:
  QRect OpenAndClose() {
    release_ = false;
    AcquisitionRunner runner(cddb::MemorySettings(), DiscTable(), [this](cddb::LookupContext*) {
      while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return S_OK;
    });
    runner.Start();
    CConnectionDlg window(&runner, "Acquire");
    window.CreateModeless();
    // Under a window manager the frame comes a moment after the window.
    testing::SpinUntil([&] { return window.frameGeometry() != window.geometry(); }, 5000);
    QCoreApplication::processEvents();
    const QRect frame = window.frameGeometry();
    release_ = true;
    EXPECT_TRUE(testing::SpinUntil([&] { return !window.isVisible(); }));
    return frame;
  }

 private:
  std::atomic<bool> release_{false};
};

TEST_F(ConnectionWindow, ARestoredPlaceIsKeptWholeOnTheScreenAndDoesNotCreep) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(screen.size(), QSize(1280, 800));
  WaitingRun run;
  for (const QPoint stored : {QPoint(3000, 2500), QPoint(-400, -300), QPoint(1270, 100)}) {
    SaveConnectionWindowLayout(false, stored);
    const QRect frame = run.OpenAndClose();
    EXPECT_TRUE(screen.contains(frame)) << stored.x() << "," << stored.y() << " opened at " << frame.x() << ","
                                        << frame.y() << " " << frame.width() << "x" << frame.height();
  }
  SaveConnectionWindowLayout(false, QPoint(300, 200));
  const QRect first = run.OpenAndClose();
  for (int shown = 2; shown <= 4; ++shown) EXPECT_EQ(run.OpenAndClose(), first) << "shown " << shown << " times";
}

// The player's message window as a person meets it: what else is on the
// screen when it shows.
class WatchedMessages {
 public:
  explicit WatchedMessages(std::function<bool()> window_visible) : window_visible_(std::move(window_visible)) {
    previous_ = SetMessageHandler([this](const PlayerMessage& message) {
      shown.push_back(message);
      window_visible_beside.push_back(window_visible_());
      return MessageAnswer::kOk;
    });
  }
  ~WatchedMessages() { SetMessageHandler(previous_); }
  std::vector<PlayerMessage> shown;
  std::vector<bool> window_visible_beside;

 private:
  std::function<bool()> window_visible_;
  MessageHandler previous_;
};

TEST_F(ConnectionWindow, AFailedLookupClosesItsWindowThenWarnsNamingTheServerAndTheCause) {
  StartAt("127.0.0.1", 1);  // nothing listens there
  engine_->Acquire();
  QPointer<CConnectionDlg> window = Window();
  ASSERT_NE(window, nullptr);
  WatchedMessages messages([&] { return window && window->isVisible(); });
  ASSERT_TRUE(testing::SpinUntil([&] { return finished_ == 1; }, 15000));
  EXPECT_EQ(result_, cddb::kConnectionError);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_FALSE(messages.window_visible_beside[0]) << "the status window is still up behind the message";
  EXPECT_EQ(messages.shown[0].text, "Could not connect to the CDDB server 127.0.0.1 (port 1): connection refused.");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
  if (const char* shots = std::getenv("LOOKUP_SHOTS")) {  // the message as the player shows it
    QTimer::singleShot(300, [shots] {
      QWidget* box = QApplication::activeModalWidget();
      box->grab().save(QString::fromUtf8(shots) + "/lookup_failure.png");
      box->close();
    });
    ShowMessageWindow(messages.shown[0]);
  }
}

// The chooser window while it is up, or nullptr.
CMatchChooserDlg* VisibleChooser() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* chooser = qobject_cast<CMatchChooserDlg*>(top); chooser && chooser->isVisible()) return chooser;
  }
  return nullptr;
}

TEST_F(ConnectionWindow, TheChooserStandsAboveTheWindowWhoseCancelStillWorks) {
  WriteDisc("track silence 2\ntrack silence 2\n");  // 06000402: two matches
  TestServer server;
  ASSERT_TRUE(server.ok());
  StartWith(server);
  engine_->Acquire();
  QPointer<CConnectionDlg> window = Window();
  ASSERT_NE(window, nullptr);
  // The chooser runs its own loop: look at it from a timer.
  int ticks_with_chooser = 0;
  bool looking = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    CMatchChooserDlg* chooser = VisibleChooser();
    if (chooser == nullptr || looking) return;
    if (++ticks_with_chooser > 1) {  // Cancel did not reach the run
      chooser->reject();
      return;
    }
    if (!window || !window->isVisible()) {
      ADD_FAILURE() << "the chooser came without the run's window";
      chooser->reject();
      return;
    }
    looking = true;
    EXPECT_EQ(chooser->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_TRUE(chooser->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(chooser->frameGeometry().intersects(window->frameGeometry())) << "the run's Cancel is covered";
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    if (const char* shots = std::getenv("LOOKUP_SHOTS")) {
      testing::SpinUntil([] { return false; }, 300);
      chooser->screen()->grabWindow(0).save(QString::fromUtf8(shots) + "/chooser_over_window.png");
    }
    QPushButton* cancel = window->cancelButton();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, cancel->mapTo(window, cancel->rect().center()));
    looking = false;
  });
  look.start(20);
  ASSERT_TRUE(testing::SpinUntil([&] { return finished_ == 1; }, 15000));
  EXPECT_EQ(ticks_with_chooser, 1);
  EXPECT_EQ(result_, E_ABORT);
  EXPECT_FALSE(window && window->isVisible());
  Idle();
  EXPECT_EQ(VisibleChooser(), nullptr);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(ConnectionWindow, ExitStaysOfferedDuringALookupAndCancelsItOnTheWayOut) {
  TestServer server("silent");
  ASSERT_TRUE(server.ok());
  StartWith(server);
  tray::TrayCommands commands(engine_.get(), access_.get(), {});
  QSignalSpy exits(&commands, &tray::TrayCommands::exitRequested);
  engine_->Acquire();
  QPointer<CConnectionDlg> window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(tray::StateOfCommand(tray::kCmdExit, commands.Context()).enabled);
  EXPECT_FALSE(tray::StateOfCommand(tray::kCmdDiscOptions, commands.Context()).enabled);
  commands.Run(tray::kCmdExit);
  EXPECT_EQ(exits.count(), 1);
  EXPECT_EQ(finished_, 1);
  EXPECT_EQ(result_, E_ABORT);
  EXPECT_EQ(engine_->openDialog(), nullptr);
  EXPECT_FALSE(window && window->isVisible());
  ASSERT_TRUE(testing::SpinUntil([&] { return returned_ == 1; }));
  Idle();
  EXPECT_EQ(finished_, 1);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(ConnectionWindow, ModalRunsReturnTheResultOrAbortOnCancel) {
  ConnectionDlgPresenter presenter;
  AcquisitionRunner quick(cddb::MemorySettings(), DiscTable(),
                          [](cddb::LookupContext* context) {
                            context->Status("Reading data");
                            return cddb::kNoMatch;
                          });
  EXPECT_EQ(RunLookupModally(&quick, &presenter, "Checking for upgrade"), cddb::kNoMatch);

  std::atomic<bool> aborted_seen{false};
  AcquisitionRunner endless(cddb::MemorySettings(), DiscTable(), [&](cddb::LookupContext* context) {
    while (!context->Aborted()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    aborted_seen = true;
    return S_OK;
  });
  CConnectionDlg window(&endless, "Updating site list");
  QTimer::singleShot(50, &window, [&] {
    EXPECT_TRUE(window.modal());
    window.cancelButton()->click();
  });
  EXPECT_EQ(window.RunModal(), E_ABORT);
  EXPECT_FALSE(window.modal());
  EXPECT_TRUE(testing::SpinUntil([&] { return aborted_seen.load(); }));
}

// A person who picks one row of the chooser (the second), and notes what was
// offered.
class PickingPresenter : public ConnectionDlgPresenter {
 public:
  int ChooseMatch(const std::vector<cddb::MatchSummary>& offered) override {
    ++asked;
    last_offered = offered;
    return pick;
  }
  int asked = 0;
  int pick = 1;
  std::vector<cddb::MatchSummary> last_offered;
};

class MatchChoice : public ConnectionWindow, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ConnectionWindow::SetUp();
    WriteDisc("track silence 2\ntrack silence 2\n");  // 06000402: misc and rock on the server
  }
  void StartOn(const TestServer& server) {
    store_->SetSetting("Internet\\Protocol", GetParam());
    store_->SetSetting("Internet\\HTTPSite", server.httpSite());
    StartWith(server);
    engine_->setLookupPresenter(&picking_);
  }
  void LookUp() {
    const int before = finished_;
    engine_->Acquire();
    ASSERT_TRUE(testing::SpinUntil([&] { return finished_ > before; }, 15000));
    Idle();
  }
  PickingPresenter picking_;
};

TEST_P(MatchChoice, SeveralMatchesAskOnceAndTheChoiceIsKeptWithTheDisc) {
  TestServer server;
  ASSERT_TRUE(server.ok());
  StartOn(server);
  LookUp();
  EXPECT_EQ(result_, S_OK) << server.Log();
  ASSERT_EQ(picking_.asked, 1);
  ASSERT_EQ(picking_.last_offered.size(), 2u);
  EXPECT_EQ(picking_.last_offered[0].category, "misc");
  EXPECT_EQ(picking_.last_offered[1].artist, "Hafenkapelle");
  const uint32_t id = DiscId();
  EXPECT_EQ(store_->Disc(id, "Artist"), "Hafenkapelle");  // the second, as chosen
  EXPECT_EQ(store_->Disc(id, "CDDBMatch"), "rock 06000402");

  // The same disc again: not asked, the same match read.
  picking_.pick = 0;
  LookUp();
  EXPECT_EQ(picking_.asked, 1);
  EXPECT_EQ(store_->Disc(id, "Artist"), "Hafenkapelle");

  // Brought back on request: asked again.
  const int before = finished_;
  engine_->AcquireChoosingAgain();
  ASSERT_TRUE(testing::SpinUntil([&] { return finished_ > before; }, 15000));
  Idle();
  EXPECT_EQ(picking_.asked, 2);
  EXPECT_EQ(store_->Disc(id, "Artist"), "Vantrel Ensemble");
}

TEST_P(MatchChoice, CancellingTheChoiceStoresNothing) {
  TestServer server;
  ASSERT_TRUE(server.ok());
  StartOn(server);
  picking_.pick = -1;
  LookUp();
  EXPECT_EQ(result_, E_ABORT);
  EXPECT_EQ(store_->DiscInt(DiscId(), "Update"), -999999);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_P(MatchChoice, WithoutADisplayTheFirstMatchIsTaken) {
  TestServer server;
  ASSERT_TRUE(server.ok());
  StartOn(server);
  engine_->setLookupPresenter(nullptr);
  LookUp();
  EXPECT_EQ(result_, S_OK);
  EXPECT_EQ(store_->Disc(DiscId(), "Artist"), "Vantrel Ensemble");
}

TEST_P(MatchChoice, AServerOffering500MatchesOffersTheFirst16) {
  TestServer server("inexact500");
  ASSERT_TRUE(server.ok());
  StartOn(server);
  LookUp();
  EXPECT_EQ(picking_.asked, 1);
  EXPECT_EQ(picking_.last_offered.size(), static_cast<size_t>(cddb::kRoomForMatches));
  // The matches are made up: reading the chosen one finds no entry.
  EXPECT_NE(result_, S_OK);
  EXPECT_EQ(store_->DiscInt(DiscId(), "Update"), -999999);
}

INSTANTIATE_TEST_SUITE_P(BothProtocols, MatchChoice, ::testing::Values(0, 1),
                         [](const auto& param_info) { return param_info.param == 0 ? "Native" : "Http"; });

TEST(MatchChooserDlg, ListsTheMatchesAndReturnsTheRowChosen) {
  const std::vector<cddb::MatchSummary> offered = {
      {"misc", 0x06000402, "Vantrel Ensemble", "Two Short Ones"},
      {"rock", 0x06000402, "Hafenkapelle", "Zwei Kurze"}};
  CMatchChooserDlg dialog(offered);
  ASSERT_EQ(dialog.list()->topLevelItemCount(), 2);
  EXPECT_EQ(dialog.list()->topLevelItem(1)->text(0), "Hafenkapelle");
  EXPECT_EQ(dialog.list()->topLevelItem(1)->text(3), "06000402");
  dialog.show();
  if (const char* shots = std::getenv("LOOKUP_SHOTS")) {
    testing::SpinUntil([] { return false; }, 200);
    dialog.grab().save(QString::fromUtf8(shots) + "/chooser.png");
  }
  dialog.list()->setCurrentItem(dialog.list()->topLevelItem(1));
  dialog.accept();
  EXPECT_EQ(dialog.chosen(), 1);
  CMatchChooserDlg cancelled(offered);
  cancelled.reject();
  EXPECT_EQ(cancelled.chosen(), -1);
}

TEST(MatchChooserDlg, CategoryAndDiscIdShowWholeBesideLongArtistsAndTitles) {
  const std::string artist = "The Extraordinarily Long-Named Harbour Brass and Wind Ensemble";
  const std::string title = "Collected Recordings of the Autumn Concerts, Volumes One to Twelve, Remastered";
  const std::vector<cddb::MatchSummary> offered = {{"classical", 0x06000402, artist, title},
                                                   {"soundtrack", 0x0600040a, artist, title}};
  CMatchChooserDlg dialog(offered);
  dialog.show();
  QCoreApplication::processEvents();
  QTreeWidget* list = dialog.list();
  const QHeaderView* header = list->header();
  const QAbstractItemView* view = list;
  for (int column : {2, 3}) {
    const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
    EXPECT_LE(right, list->viewport()->width()) << column;
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
    EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column)) << column;
  }
  EXPECT_LE(dialog.frameGeometry().width(), dialog.screen()->availableGeometry().width());
  if (const char* shots = std::getenv("LOOKUP_SHOTS")) dialog.grab().save(QString::fromUtf8(shots) + "/chooser_long.png");
}

}  // namespace
}  // namespace tunebay
