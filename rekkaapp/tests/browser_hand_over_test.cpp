// The browser of this process as the running one, and the real program as
// its second starts: what they hand over is shown in the running window,
// also when it comes during the running browser's start-up, in bursts, or
// names a file that is no catalogue.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>

#include "rekkaapp/app/browser_app.h"
#include "rekkaapp/app/browser_instance.h"
#include "rekkaapp/app/recent_files.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/frame/main_frame.h"
#include "rekkaapp/tests/browser_fixture.h"
#include "rekkaapp/tests/private_runtime_dir.h"
#include "rekkaapp/view/content_view.h"
#include "rekkaapp/view/page_address.h"

namespace rekkaapp {
namespace {

using testing::BrowserTest;

// Runs `act` once, on the first modal window that comes up.
class OnFirstModal {
 public:
  explicit OnFirstModal(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        timer_.stop();
        act_(modal);
      }
    });
    timer_.start();
  }

 private:
  std::function<void(QWidget*)> act_;
  QTimer timer_;
};

class HandOverTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    a_ = MakeCatalogue("a.rkc", {{1, "Amy", "First", "rock"}, {2, "Amy", "Second", "rock"}});
    b_ = MakeCatalogue("b.rkc", {{3, "Bob", "Third", "jazz"}, {4, "Bob", "Fourth", "jazz"}});
  }
  void TearDown() override {
    for (auto& process : seconds_) {
      process->kill();
      process->waitForFinished(5000);
    }
    app_.reset();
    BrowserTest::TearDown();
  }

  // The browser of this process, running with catalogue `path`; its
  // messages are recorded from then on.
  void StartBrowser(const std::string& path) {
    app_ = std::make_unique<CBrowserApp>();
    ASSERT_TRUE(app_->InitInstance({path}));
    SetMessageHandler([this](const std::string& text) { messages_.push_back(text); });
  }

  QProcess* StartSecond(const QStringList& args) {
    seconds_.push_back(std::make_unique<QProcess>());
    QProcess* second = seconds_.back().get();
    second->setWorkingDirectory(QString::fromStdString(dir_));
    second->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second->start(REKKAAPP_PATH, args);
    return second;
  }

  // The second starts run beside one another on a loaded machine: a wait
  // long enough for twenty of them, which only a fault runs out.
  template <class Done>
  static bool WaitLong(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 120000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
  }

  static bool Ended(QProcess* p) { return p->state() == QProcess::NotRunning; }
  QString Shown() const { return app_->frame()->view()->LocationURL(); }
  static QString DiscPage(const std::string& catalogue, uint32_t disc) {
    return QString::fromStdString(DiscPageAddress(catalogue, disc));
  }

  testing::PrivateRuntimeDir runtime_;
  std::string a_, b_;
  std::unique_ptr<CBrowserApp> app_;
  std::vector<std::unique_ptr<QProcess>> seconds_;
};

// A print request shows its start-up message and ends without a window. A
// second start during that message is held, and once the first has ended
// it becomes the browser itself and opens what it was asked for.
TEST_F(HandOverTest, SecondStartDuringTheFirstsStartUpMessageOpensItselfWhenTheFirstEnds) {
  app_ = std::make_unique<CBrowserApp>();
  QProcess* second = nullptr;
  QString message;
  OnFirstModal answer([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) message = box->text();
    second = StartSecond({"/entry:00000004", QString::fromStdString(b_)});
    WaitLong([&] { return app_->instance().pending() == 1 || Ended(second); });
    EXPECT_FALSE(Ended(second)) << "the second start went before the first showed a window";
    modal->close();
  });
  EXPECT_FALSE(app_->InitInstance({"/p", a_}));
  EXPECT_EQ(message, "Unsupported command line options were used.\nApplication will close.");
  ASSERT_NE(second, nullptr);
  app_.reset();

  // The second start now runs the browser: it answers a further start only
  // once its window is up, and it opened the catalogue it was given.
  ASSERT_TRUE(WaitLong([&] {
    return Ended(second) ||
           BrowserInstance::HandOver({}) == BrowserInstance::HandOverResult::kTaken;
  }));
  EXPECT_FALSE(Ended(second));
  EXPECT_EQ(RecentFiles::Read().value(0), QString::fromStdString(b_));
}

// File New is part of start-up too: what a second start hands over then is
// shown once the new catalogue's window is there.
TEST_F(HandOverTest, SecondStartDuringFileNewIsShownOnceTheWindowIsUp) {
  app_ = std::make_unique<CBrowserApp>();
  const std::string fresh = PathOf("fresh.rkc");
  QProcess* second = nullptr;
  OnFirstModal answer([&](QWidget* modal) {
    second = StartSecond({"/entry:00000003", "b.rkc"});
    WaitLong([&] { return app_->instance().pending() == 1 || Ended(second); });
    EXPECT_FALSE(Ended(second));
    EXPECT_FALSE(app_->frame()->isVisible());
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    // A name typed into the focused name box, as selectFile leaves that box alone.
    dialog->setDirectory(QString::fromStdString(dir_));
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText("fresh.rkc");
    QMetaObject::invokeMethod(dialog, "accept");
  });
  ASSERT_TRUE(app_->InitInstance({"/nodefault"}));
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(WaitLong([&] { return Ended(second); }));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(fresh)));
  EXPECT_EQ(app_->doc()->path(), b_);
  EXPECT_EQ(Shown(), DiscPage(b_, 3));
  EXPECT_EQ(app_->frame()->windowTitle(), "b - Rekka Browser");
}

TEST_F(HandOverTest, HandedOverCatalogueDiscOrPageIsShownInTheRunningBrowser) {
  StartBrowser(a_);
  QSignalSpy opened(app_->doc(), &CBrowserDoc::catalogueOpened);
  struct Case {
    QStringList args;
    std::string catalogue;
    QString page;
    int opens;  // catalogues opened on the way
  };
  const QString page_of_b = DiscPage(b_, 4);
  const Case cases[] = {
      {{"b.rkc"}, b_, QString::fromStdString(StartPageAddress(b_)), 1},
      {{"/entry:00000001", QString::fromStdString(a_)}, a_, DiscPage(a_, 1), 1},
      {{"/entry:00000002"}, a_, DiscPage(a_, 2), 0},
      {{page_of_b}, b_, page_of_b, 1},
      // The catalogue shown: only the disc changes, nothing is reopened.
      {{"/entry:00000003", "./b.rkc"}, b_, DiscPage(b_, 3), 0},
      {{QString::fromStdString(b_)}, b_, DiscPage(b_, 3), 0},
  };
  for (const Case& c : cases) {
    const std::string name = c.args.join(' ').toStdString();
    opened.clear();
    QProcess* second = StartSecond(c.args);
    ASSERT_TRUE(WaitLong([&] { return Ended(second); })) << name;
    EXPECT_EQ(second->exitCode(), 0) << name;
    EXPECT_EQ(app_->doc()->path(), c.catalogue) << name;
    EXPECT_EQ(Shown(), c.page) << name;
    EXPECT_EQ(opened.count(), c.opens) << name;
  }
  // Records are saved as their sheets apply: nothing is asked.
  EXPECT_TRUE(messages_.empty());
}

TEST_F(HandOverTest, TwentySecondStartsAtOnceAreEachShownAndTheWindowStaysUsable) {
  StartBrowser(a_);
  std::vector<std::string> opens;
  QObject::connect(app_->doc(), &CBrowserDoc::catalogueOpened,
                   [&] { opens.push_back(app_->doc()->path()); });
  std::vector<QProcess*> burst;
  for (int i = 0; i < 20; ++i) {
    const std::string& catalogue = i % 2 ? b_ : a_;
    const uint32_t disc = i % 2 ? 3 + (i / 2) % 2 : 1 + (i / 2) % 2;
    burst.push_back(StartSecond({QStringLiteral("/entry:%1").arg(disc, 8, 16, QLatin1Char('0')),
                                 QString::fromStdString(catalogue)}));
  }
  ASSERT_TRUE(WaitLong([&] { return std::all_of(burst.begin(), burst.end(), Ended); }));
  // A second start ends with 0 only once its request was shown.
  for (QProcess* second : burst) EXPECT_EQ(second->exitCode(), 0);
  EXPECT_GE(opens.size(), 1u);
  for (const std::string& path : opens) EXPECT_TRUE(path == a_ || path == b_) << path;
  ASSERT_TRUE(app_->doc()->is_open());
  EXPECT_EQ(app_->doc()->path(), opens.back());
  const ShownPage shown = ReadPageAddress(Shown().toStdString());
  EXPECT_EQ(shown.kind, ShownPage::Kind::kDisc);
  EXPECT_EQ(Shown(), DiscPage(app_->doc()->path(), shown.disc));
  EXPECT_TRUE(messages_.empty());

  QProcess* after = StartSecond({"/entry:00000002", QString::fromStdString(a_)});
  ASSERT_TRUE(WaitLong([&] { return Ended(after); }));
  EXPECT_EQ(Shown(), DiscPage(a_, 2));
  EXPECT_TRUE(app_->frame()->isVisible());
}

// A missing file or one that is no catalogue, named by a second start or
// chosen with File Open: the message, and the catalogue shown stays.
TEST_F(HandOverTest, FileThatIsNoCatalogueLeavesTheOpenOneShown) {
  StartBrowser(a_);
  const std::string picture = PathOf("cover.jpg");
  const char jpeg[] = "\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\xff\xd9";
  std::ofstream(picture, std::ios::binary).write(jpeg, sizeof jpeg - 1);
  const std::string missing = PathOf("missing.rkc");
  const std::string tiny = PathOf("tiny.rkc");
  std::ofstream(tiny) << "";
  app_->frame()->view()->ShowDisc(2);
  const std::function<void(const std::string&)> ways[] = {
      [&](const std::string& path) {
        QProcess* second = StartSecond({QString::fromStdString(path)});
        ASSERT_TRUE(WaitLong([&] { return Ended(second); }));
        EXPECT_EQ(second->exitCode(), 0);
      },
      [&](const std::string& path) {
        emit app_->frame()->openRequested(QString::fromStdString(path), false);
      },
  };
  for (const auto& open : ways) {
    for (const std::string& path : {picture, missing, tiny}) {
      messages_.clear();
      open(path);
      EXPECT_EQ(messages_, std::vector<std::string>{"Error opening database: " + path});
      ASSERT_TRUE(app_->doc()->is_open()) << path;
      EXPECT_EQ(app_->doc()->path(), a_);
      EXPECT_EQ(app_->doc()->FillFromLookup("Artist"), QStringList{"Amy"});
      EXPECT_EQ(Shown(), DiscPage(a_, 2));
      EXPECT_EQ(app_->frame()->windowTitle(), "a - Rekka Browser");
    }
  }
}

// While a dialog of the running browser is up (a property sheet holds a
// record of the open catalogue) a hand-over waits for it to close.
TEST_F(HandOverTest, HandOverWaitsForTheOpenDialog) {
  StartBrowser(a_);
  QDialog sheet(app_->frame());
  sheet.setWindowModality(Qt::ApplicationModal);
  sheet.show();
  QProcess* second = StartSecond({QString::fromStdString(b_)});
  ASSERT_TRUE(WaitLong([&] { return app_->instance().pending() == 1 || Ended(second); }));
  EXPECT_FALSE(Ended(second));
  EXPECT_EQ(app_->doc()->path(), a_);
  sheet.close();
  ASSERT_TRUE(WaitLong([&] { return Ended(second); }));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(app_->doc()->path(), b_);
}

// An import lets events run without a dialog of its own event loop; a
// catalogue handed over meanwhile waits until it has finished.
TEST_F(HandOverTest, HandOverWaitsWhileTheBrowserIsBusy) {
  StartBrowser(a_);
  auto busy = std::make_unique<BusyGate::Scope>(app_->doc()->busy());
  QProcess* second = StartSecond({QString::fromStdString(b_)});
  ASSERT_TRUE(WaitLong([&] { return app_->instance().pending() == 1 || Ended(second); }));
  QTest::qWait(300);  // longer than the browser's look for a free moment
  EXPECT_FALSE(Ended(second));
  EXPECT_EQ(app_->doc()->path(), a_);
  busy.reset();
  ASSERT_TRUE(WaitLong([&] { return Ended(second); }));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(app_->doc()->path(), b_);
}

}  // namespace
}  // namespace rekkaapp
