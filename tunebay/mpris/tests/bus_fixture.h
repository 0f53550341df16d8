// Real players on a private session bus: a dbus-daemon of the test's own
// (its address in DBUS_SESSION_BUS_ADDRESS for the players and playerctl),
// a connection of the test to it, playerctl runs, and stand-ins for what a
// desktop puts on the bus (a notification service).
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QObject>
#include <QVariantMap>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tunebay/tests/player_process.h"

namespace tunebay::mpris::testing {

using tunebay::testing::FixtureDiscId;
using tunebay::testing::Spawned;
using tunebay::testing::SpawnWithOutput;
using vantrel::testing::ProcessResult;
using vantrel::testing::RunProcess;

inline void SpinFor(std::chrono::milliseconds time) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < time.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the event loop until done() holds; false after five seconds.
inline bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > 5000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Counts one signal on the bus, from any sender.
class SignalCounter : public QObject {
  Q_OBJECT

 public:
  SignalCounter(QDBusConnection bus, const char* interface, const char* name) {
    bus.connect(QString(), QStringLiteral("/org/mpris/MediaPlayer2"), QString::fromLatin1(interface),
                QString::fromLatin1(name), this, SLOT(Count(QDBusMessage)));
  }
  int count() const { return count_; }

 public slots:
  void Count(const QDBusMessage&) { ++count_; }

 private:
  int count_ = 0;
};

// The desktop's notification service, as far as the player uses it.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  explicit FakeNotifications(QDBusConnection bus) : bus_(bus) {
    registered_ = bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                      QDBusConnection::ExportAllSlots) &&
                  bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
  }
  ~FakeNotifications() override {
    bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
  }
  bool registered() const { return registered_; }
  const std::vector<std::string>& summaries() const { return summaries_; }
  const std::vector<std::string>& bodies() const { return bodies_; }
  void Clear() {
    summaries_.clear();
    bodies_.clear();
  }

 public slots:
  uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap&, int) {
    summaries_.push_back(summary.toStdString());
    bodies_.push_back(body.toStdString());
    return static_cast<uint>(summaries_.size());
  }
  QStringList GetCapabilities() { return {QStringLiteral("body")}; }

 private:
  QDBusConnection bus_;
  bool registered_ = false;
  std::vector<std::string> summaries_;
  std::vector<std::string> bodies_;
};

class BusFixture : public tunebay::testing::PlayerProcessTest {
 protected:
  void SetUp() override {
    PlayerProcessTest::SetUp();
    setenv("VANTREL_CD_OUTPUT", "null", 1);
    StartBus();
    other_image_ = vantrel::cdaudio::test::WriteImage(folder_, "other", "track silence 5\n");
    CatalogueAccess access;
    ASSERT_TRUE(access.Open(catalogue_, kOpenSilent));
    const uint32_t id = FixtureDiscId();
    access.SetDiscString(id, "Artist", "Vantrel Ensemble");
    access.SetDiscString(id, "Title", "First Light");
    const char* titles[] = {"Morning", "Afternoon", "Evening"};
    for (int n = 1; n <= 3; ++n) access.SetDiscString(id, "Track" + std::to_string(n), titles[n - 1]);
    access.SetDiscInt(id, "Update", 1);
  }
  void TearDown() override {
    PlayerProcessTest::TearDown();
    QDBusConnection::disconnectFromBus(bus_name_);
    if (bus_pid_ > 0) {
      kill(bus_pid_, SIGTERM);
      waitpid(bus_pid_, nullptr, 0);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  // A bus daemon of the test's own on a socket in the test's folder.
  void StartBus() {
    const std::string socket = folder_.File("bus");
    address_ = "unix:path=" + socket;
    bus_pid_ = SpawnWithOutput({DBUS_DAEMON_PATH, "--session", "--nofork", "--address=" + address_}, "/dev/null");
    ASSERT_GT(bus_pid_, 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(socket); }));
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    bus_name_ = QStringLiteral("test-bus-%1").arg(bus_pid_);
    ASSERT_TRUE(WaitFor([&] { return Bus().isConnected(); }));
  }
  QDBusConnection Bus() const {
    return QDBusConnection::connectToBus(QString::fromStdString(address_), bus_name_);
  }

  ProcessResult RunPlayerctl(const std::vector<std::string>& args) {
    std::vector<std::string> all = {PLAYERCTL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess(all);
  }
  // playerctl against this player; its output without the last line break.
  std::string Playerctl(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--player=tunebay"};
    all.insert(all.end(), args.begin(), args.end());
    std::string out = RunPlayerctl(all).output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  bool NameHasOwner() {
    return Bus().interface()->isServiceRegistered(QStringLiteral("org.mpris.MediaPlayer2.tunebay")).value();
  }
  bool WaitForName() { return WaitFor([&] { return NameHasOwner(); }); }
  pid_t NameOwnerPid() {
    return static_cast<pid_t>(Bus().interface()->servicePid(QStringLiteral("org.mpris.MediaPlayer2.tunebay")).value());
  }
  bool WaitForLogLine(const Spawned& p, const std::string& text) {
    return WaitFor([&] { return Log(p).find(text) != std::string::npos; });
  }
  // A first player of its own instance socket (another runtime folder).
  Spawned& StartPlayerInOwnRuntime(const std::vector<std::string>& args) {
    const std::string runtime = folder_.File("run2");
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::vector<std::string> all = {"/nologo", "/db:" + catalogue_};
    all.insert(all.end(), args.begin(), args.end());
    players_.push_back(Spawn(all));
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    return players_.back();
  }

  void PutCover(const std::string& bytes) {
    CatalogueAccess access;
    ASSERT_TRUE(access.Open(catalogue_, kOpenSilent));
    vantrel::com::Ref<ICatalogueRecord> record;
    ASSERT_EQ(access.database()->OpenRecord(kRecordKindDisc, FixtureDiscId(), 0, record.Put()), S_OK);
    ASSERT_EQ(record->PutBinary(u"cover", bytes.data(), static_cast<uint32_t>(bytes.size())), S_OK);
    ASSERT_TRUE(SUCCEEDED(record->Save()));
  }
  struct Setting {
    const char* section;
    const char* key;
    int value;
  };
  void SetSettings(const std::vector<Setting>& settings) {
    CatalogueAccess access;
    ASSERT_TRUE(access.Open(catalogue_, kOpenSilent));
    for (const Setting& s : settings) access.SetInt(s.section, s.key, s.value);
  }

  static QDBusMessage PlayerCall(const char* method, const QVariantList& arguments,
                                 const char* interface = "org.mpris.MediaPlayer2.Player") {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.tunebay"),
                                                       QStringLiteral("/org/mpris/MediaPlayer2"),
                                                       QString::fromLatin1(interface), QString::fromLatin1(method));
    call.setArguments(arguments);
    return call;
  }
  static QDBusMessage SetProperty(const char* name, const QVariant& value) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.tunebay"),
                                                       QStringLiteral("/org/mpris/MediaPlayer2"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Set"));
    call << QStringLiteral("org.mpris.MediaPlayer2.Player") << QString::fromLatin1(name)
         << QVariant::fromValue(QDBusVariant(value));
    return call;
  }
  // A property of the player interface as read over the bus (invalid on an error).
  QVariant Property(const char* name) {
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.tunebay"),
                                                      QStringLiteral("/org/mpris/MediaPlayer2"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QString::fromLatin1(name);
    const QDBusMessage reply = Bus().call(get, QDBus::Block, 5000);
    if (reply.arguments().size() != 1) return {};
    return reply.arguments()[0].value<QDBusVariant>().variant();
  }
  QDBusObjectPath CurrentTrackId() {
    std::string path = Playerctl({"metadata", "mpris:trackid"});  // printed in quotes
    path.erase(std::remove(path.begin(), path.end(), '\''), path.end());
    return QDBusObjectPath(QString::fromStdString(path));
  }
  int SettingValue(const char* section, const char* key) {
    CatalogueAccess access;
    if (!access.Open(catalogue_, kOpenSilent)) return -12345;
    return access.GetInt(section, key, -1);
  }

  std::string address_;
  QString bus_name_;
  pid_t bus_pid_ = -1;
  std::string other_image_;
};

// playerctl --follow in the background, its output in a file.
class FollowProcess {
 public:
  FollowProcess(std::vector<std::string> args, const std::string& file) : file_(file) {
    args.insert(args.begin(), {PLAYERCTL_PATH, "--player=tunebay"});
    pid_ = SpawnWithOutput(std::move(args), file_);
  }
  ~FollowProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::string Text() const {
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool WaitForLines(size_t count) {
    return WaitFor([&] {
      const std::string text = Text();
      return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
    });
  }

 private:
  std::string file_;
  pid_t pid_ = -1;
};

}  // namespace tunebay::mpris::testing
