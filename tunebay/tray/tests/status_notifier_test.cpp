// The tray with a StatusNotifier host, which draws the menu itself: a
// private session bus, a stand-in for the host's watcher on a connection of
// its own (in a thread of its own, as another program would answer), and
// the menu read over the bus as a host reads it (AboutToShow, GetLayout).
// The items must keep their texts, check marks, enabled states, pictures
// and sub-menus without our drawing.
#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QThread>

#include <cstdio>
#include <mutex>

#include "tunebay/tests/engine_fixture.h"
#include "tunebay/tray/tray_icon.h"

namespace tunebay::tray {
namespace {

// The host's watcher: says a host is there and records the items.
class FakeWatcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }
  QString item() {
    std::lock_guard<std::mutex> lock(mutex_);
    return item_;
  }

 public slots:
  void RegisterStatusNotifierItem(const QString& service) {
    std::lock_guard<std::mutex> lock(mutex_);
    item_ = service;
  }
  void RegisterStatusNotifierHost(const QString&) {}

 private:
  std::mutex mutex_;
  QString item_;
};

struct LayoutItem {
  int id = 0;
  QVariantMap properties;
  std::vector<LayoutItem> children;
  QString label() const { return properties.value("label").toString(); }
};

void ReadLayout(const QDBusArgument& argument, LayoutItem* item) {
  argument.beginStructure();
  argument >> item->id >> item->properties;
  argument.beginArray();
  while (!argument.atEnd()) {
    QDBusVariant child;
    argument >> child;
    LayoutItem read;
    ReadLayout(child.variant().value<QDBusArgument>(), &read);
    item->children.push_back(read);
  }
  argument.endArray();
  argument.endStructure();
}

const LayoutItem* Find(const LayoutItem& menu, const QString& label) {
  for (const LayoutItem& child : menu.children) {
    if (child.label() == label) return &child;
  }
  return nullptr;
}

FakeWatcher* g_watcher = nullptr;

class StatusNotifierHost : public tunebay::testing::EngineFixture {
 protected:
  QDBusMessage CallMenu(const QString& service, const QString& method, const QList<QVariant>& args) {
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "host");
    QDBusMessage call = QDBusMessage::createMethodCall(service, "/MenuBar", "com.canonical.dbusmenu", method);
    call.setArguments(args);
    // The tray answers on this thread: wait with the event loop running.
    return client.call(call, QDBus::BlockWithGui, 5000);
  }
  QDBusMessage CallItem(const QString& service, const QString& method) {
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "host");
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method);
    call.setArguments({10, 10});
    return client.call(call, QDBus::BlockWithGui, 5000);
  }
};

// Such a host sends Activate once per click: two in a row are a double
// click (the double-click command only), one alone the click command, and
// SecondaryActivate (the middle button) the double-click command.
TEST_F(StatusNotifierHost, ActivationsRunTheCommandsTheDesktopMeans) {
  store_->SetSetting("General\\AutoStart", 0);
  store_->SetSetting("General\\ClickCommand", 4);     // Pause
  store_->SetSetting("General\\DblClickCommand", 9);  // Disc options
  WriteDisc("track silence 10\ntrack silence 10\n");
  OpenCatalogue();
  engine_ = std::make_unique<CPlayerWnd>(access_.get(), &clock_, drive_, -1);
  int options = 0;
  TrayHooks hooks;
  hooks.disc_options = [&] { ++options; };
  CTrayIcon tray(engine_.get(), access_.get(), &clock_, std::move(hooks));
  tray.Attach();
  ASSERT_TRUE(engine_->Start());
  engine_->PlayPlayListEntry(0);
  PlayFor(75);
  engine_->Poll();
  ASSERT_EQ(engine_->state(), kStatePlaying);
  ASSERT_TRUE(tunebay::testing::SpinUntil([] { return !g_watcher->item().isEmpty(); }));
  const QString service = g_watcher->item();

  for (int i = 0; i < 2; ++i) {
    const QDBusMessage reply = CallItem(service, "Activate");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  }
  EXPECT_TRUE(tunebay::testing::SpinUntil([&] { return options == 1; })) << "no double-click command";
  CallItem(service, "Activate");
  EXPECT_TRUE(tunebay::testing::SpinUntil([&] { return engine_->state() == kStatePaused; })) << "no click command";
  EXPECT_EQ(options, 1) << "the click command ran the double-click command";
  CallItem(service, "SecondaryActivate");
  EXPECT_TRUE(tunebay::testing::SpinUntil([&] { return options == 2; })) << "no command for the middle button";
  EXPECT_EQ(engine_->state(), kStatePaused);
  engine_.reset();
}

TEST_F(StatusNotifierHost, ReadsTheWholeMenuOverTheBus) {
  store_->SetSetting("General\\AutoStart", 0);
  WriteDisc("track silence 10\ntrack silence 10\n");
  OpenCatalogue();
  engine_ = std::make_unique<CPlayerWnd>(access_.get(), &clock_, drive_, -1);
  CTrayIcon tray(engine_.get(), access_.get(), &clock_);
  tray.Attach();
  ASSERT_TRUE(engine_->Start());
  engine_->PlayPlayListEntry(0);
  PlayFor(75);
  engine_->Poll();
  engine_->PauseResume();
  engine_->Poll();
  ASSERT_EQ(engine_->state(), kStatePaused);
  ASSERT_TRUE(tunebay::testing::SpinUntil([] { return !g_watcher->item().isEmpty(); }))
      << "the tray did not register with the host";
  const QString service = g_watcher->item();

  const QDBusMessage shown = CallMenu(service, "AboutToShow", {0});
  ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
  const QDBusMessage reply = CallMenu(service, "GetLayout", {0, -1, QStringList()});
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
  ASSERT_EQ(reply.arguments().size(), 2);
  LayoutItem root;
  ReadLayout(reply.arguments().at(1).value<QDBusArgument>(), &root);

  const LayoutItem* resume = Find(root, "_Resume");
  ASSERT_NE(resume, nullptr) << "no Resume item among " << root.children.size();
  EXPECT_EQ(resume->properties.value("toggle-state").toInt(), 1);
  EXPECT_FALSE(resume->properties.value("icon-data").toByteArray().isEmpty()) << "the picture";
  const LayoutItem* mute = Find(root, "_Mute");
  ASSERT_NE(mute, nullptr);
  EXPECT_FALSE(mute->properties.value("enabled", true).toBool());
  bool track_found = false;
  for (const LayoutItem& child : root.children) {
    if (child.label().startsWith("1. Track 01")) track_found = child.properties.value("toggle-state").toInt() == 1;
  }
  EXPECT_TRUE(track_found) << "the checked first track";
  const LayoutItem* lyrics = Find(root, "Find _Lyrics");
  ASSERT_NE(lyrics, nullptr);
  EXPECT_EQ(lyrics->properties.value("children-display").toString(), "submenu");
  ASSERT_FALSE(lyrics->children.empty());
  EXPECT_EQ(lyrics->children.front().label(), "Find \"Track 01\" by Artist");
  // No hover notices from such a host: its own tooltip carries the text.
  EXPECT_EQ(tray.icon()->toolTip().toStdString(), "Track 01 - 0:01 [paused]");
  engine_.reset();
}

}  // namespace
}  // namespace tunebay::tray

namespace {

// Runs a command in the background and reads two lines it prints.
bool StartServer(const char* command, std::string* first, std::string* second) {
  FILE* out = popen(command, "r");
  if (!out) return false;
  char a[512] = {}, b[512] = {};
  const bool read = fgets(a, sizeof a, out) && fgets(b, sizeof b, out);
  // The server keeps the pipe open: leave it to the server.
  if (!read) pclose(out);
  a[strcspn(a, "\n")] = 0;
  b[strcspn(b, "\n")] = 0;
  *first = a;
  *second = b;
  return read && *a && *b;
}

}  // namespace

// A virtual display (the desktop's own platform, so that Qt asks the bus
// for a tray host) and a private session bus; skipped without Xvfb or
// dbus-daemon.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string xvfb_pid, display, address, bus_pid;
  if (!StartServer("command -v Xvfb >/dev/null && { Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp "
                   "3>&1 1>/dev/null 2>&1 & echo $!; }",
                   &xvfb_pid, &display) ||
      !StartServer("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", &address, &bus_pid)) {
    std::printf("skipped: no Xvfb or no dbus-daemon\n");
    if (!xvfb_pid.empty()) kill(static_cast<pid_t>(std::atoi(xvfb_pid.c_str())), SIGTERM);
    return 77;
  }
  setenv("DISPLAY", (":" + display).c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int result = 1;
  {
    QApplication app(argc, argv);
    QThread thread;
    tunebay::tray::FakeWatcher watcher;
    watcher.moveToThread(&thread);
    thread.start();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "watcher");
    bus.registerObject("/StatusNotifierWatcher", &watcher,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    bus.registerService("org.kde.StatusNotifierWatcher");
    tunebay::tray::g_watcher = &watcher;
    result = RUN_ALL_TESTS();
    thread.quit();
    thread.wait();
  }
  kill(static_cast<pid_t>(std::atoi(bus_pid.c_str())), SIGTERM);
  kill(static_cast<pid_t>(std::atoi(xvfb_pid.c_str())), SIGTERM);
  return result;
}

#include "status_notifier_test.moc"
