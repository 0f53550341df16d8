// Real tunebay processes on a private session bus, on the fixture's disc
// image with ALSA's null output, driven by playerctl (the desktop's own
// command-line client) and by raw calls for what playerctl cannot send.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QUrl>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/cdaudio/position.h"
#include "tunebay/mpris/tests/bus_fixture.h"

namespace tunebay::mpris {
namespace {

using testing::FakeNotifications;
using testing::FixtureDiscId;
using testing::FollowProcess;
using testing::SignalCounter;
using testing::SpinFor;
using testing::WaitFor;

class MprisProcess : public testing::BusFixture {};

TEST_F(MprisProcess, PlayerctlDrivesTheDiscAndSeesItsTitlesAndCover) {
  PutCover("\xff\xd8\xff\xe0 not much of a picture");
  StartPlayer({image_});
  ASSERT_TRUE(WaitForName());
  EXPECT_EQ(Playerctl({"status"}), "Stopped");
  const std::string format = "{{xesam:trackNumber}}|{{title}}|{{artist}}|{{album}}|{{mpris:length}}";
  // Idle: the track that playing would start with.
  EXPECT_EQ(Playerctl({"metadata", "--format", format}), "1|Morning|Vantrel Ensemble|First Light|30000000");
  const std::string art = Playerctl({"metadata", "mpris:artUrl"});
  QFile cover(QUrl(QString::fromStdString(art)).toLocalFile());
  ASSERT_TRUE(cover.open(QIODevice::ReadOnly)) << art;
  EXPECT_EQ(cover.readAll().toStdString(), "\xff\xd8\xff\xe0 not much of a picture");
  EXPECT_EQ(cover.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

  Playerctl({"play"});
  EXPECT_EQ(Playerctl({"status"}), "Playing");
  Playerctl({"next"});
  EXPECT_EQ(Playerctl({"metadata", "--format", "{{xesam:trackNumber}} {{title}}"}), "2 Afternoon");
  Playerctl({"position", "12"});
  const double position = std::stod(Playerctl({"position"}));
  EXPECT_GE(position, 12.0);
  EXPECT_LT(position, 14.0);
  // Back to the start of the track (more than three seconds in), then to track 1.
  Playerctl({"previous"});
  EXPECT_EQ(Playerctl({"metadata", "xesam:trackNumber"}), "2");
  EXPECT_LT(std::stod(Playerctl({"position"})), 2.0);
  Playerctl({"previous"});
  EXPECT_EQ(Playerctl({"metadata", "xesam:trackNumber"}), "1");

  Playerctl({"play-pause"});
  EXPECT_EQ(Playerctl({"status"}), "Paused");
  Playerctl({"position", "20"});  // a paused disc stays paused at the new place
  EXPECT_EQ(Playerctl({"status"}), "Paused");
  EXPECT_EQ(Playerctl({"position"}), "20.000000");
  Playerctl({"play-pause"});
  EXPECT_EQ(Playerctl({"status"}), "Playing");
  EXPECT_GE(std::stod(Playerctl({"position"})), 20.0);
  Playerctl({"stop"});
  EXPECT_EQ(Playerctl({"status"}), "Stopped");

  // Random and continuous play are the disc's preferences in the catalogue.
  EXPECT_EQ(Playerctl({"shuffle"}), "Off");
  Playerctl({"shuffle", "On"});
  EXPECT_EQ(Playerctl({"shuffle"}), "On");
  EXPECT_EQ(Playerctl({"loop"}), "None");
  Playerctl({"loop", "Playlist"});
  EXPECT_EQ(Playerctl({"loop"}), "Playlist");
  Playerctl({"loop", "Track"});  // not something the player does: left as it was
  EXPECT_EQ(Playerctl({"loop"}), "Playlist");
  EXPECT_EQ(Playerctl({"volume"}), "1.000000");
  Playerctl({"volume", "0.25"});
  EXPECT_NEAR(std::stod(Playerctl({"volume"})), 0.25, 0.0001);
  Playerctl({"volume", "3"});  // no gain beyond the disc's own level
  EXPECT_EQ(Playerctl({"volume"}), "1.000000");

  // Quit: the Exit command, which records the disc's place.
  Playerctl({"play"});
  Bus().call(PlayerCall("Quit", {}, "org.mpris.MediaPlayer2"), QDBus::Block, 5000);
  EXPECT_EQ(WaitExit(&players_.front()), 0) << Log(players_.front());
  // The disc has no preferences of its own: the toggles set the general ones.
  EXPECT_EQ(SettingValue("General", "RandomPlay"), 1);
  EXPECT_EQ(SettingValue("General", "ContinuousPlay"), 1);
  EXPECT_EQ(DiscField(FixtureDiscId(), "Status", -1), 2);
}

TEST_F(MprisProcess, FollowSeesTheChangesInOrderAndAnIdlePlayerSendsNothing) {
  StartPlayer({image_});
  ASSERT_TRUE(WaitForName());
  SignalCounter changes(Bus(), "org.freedesktop.DBus.Properties", "PropertiesChanged");
  FollowProcess status({"--follow", "status"}, folder_.File("status.txt"));
  FollowProcess track({"--follow", "metadata", "--format", "{{xesam:trackNumber}}"}, folder_.File("track.txt"));
  ASSERT_TRUE(status.WaitForLines(1));
  ASSERT_TRUE(track.WaitForLines(1));
  Playerctl({"play"});
  Playerctl({"next"});
  Playerctl({"pause"});
  Playerctl({"stop"});  // idle: the track that playing would start with
  ASSERT_TRUE(status.WaitForLines(4)) << status.Text();
  ASSERT_TRUE(track.WaitForLines(3)) << track.Text();
  EXPECT_EQ(status.Text(), "Stopped\nPlaying\nPaused\nStopped\n");
  EXPECT_EQ(track.Text(), "1\n2\n1\n");

  // Idle: two polls go by without a word on the bus.
  SpinFor(std::chrono::milliseconds(300));  // the four changes reach the test's connection
  const int before = changes.count();
  EXPECT_GE(before, 4);
  SpinFor(std::chrono::milliseconds(2500));
  EXPECT_EQ(changes.count(), before);
}

TEST_F(MprisProcess, ASecondPlayerLeavesTheNameToTheFirst) {
  StartPlayer({image_});
  ASSERT_TRUE(WaitForName());
  // An ordinary second start hands its request over and ends.
  EXPECT_EQ(RunSecond({"/nologo", "/autorun"}).exit_code, 0);
  // A player of another runtime folder is a first instance of its own, but
  // the name stays with the first player.
  testing::Spawned& second = StartPlayerInOwnRuntime({image_});
  ASSERT_TRUE(WaitForLogLine(second, "held by another player")) << Log(second);
  EXPECT_EQ(Log(second).find("held by another player"), Log(second).rfind("held by another player"));
  EXPECT_EQ(RunPlayerctl({"--list-all"}).output, "tunebay\n");
  EXPECT_EQ(NameOwnerPid(), players_.front().pid);
  Playerctl({"play"});
  EXPECT_TRUE(WaitForState(2));
}

TEST_F(MprisProcess, BadCallsGetErrorsOrAreIgnoredAndThePlayerCarriesOn) {
  StartPlayer({image_});
  ASSERT_TRUE(WaitForName());
  SignalCounter seeked(Bus(), "org.mpris.MediaPlayer2.Player", "Seeked");
  Playerctl({"play"});
  Playerctl({"position", "5"});
  ASSERT_TRUE(WaitFor([&] { return seeked.count() == 1; }));
  const QDBusObjectPath stale(QStringLiteral("/org/vantrel/tunebay/disc/%1/track/2")
                                  .arg(FixtureDiscId(), 8, 16, QLatin1Char('0')));
  struct Case {
    const char* what;
    QDBusMessage call;
    const char* error;  // nullptr: an ordinary reply
  } cases[] = {
      {"SetPosition with the id of a track not playing", PlayerCall("SetPosition", {QVariant::fromValue(stale), qlonglong{1000000}}), nullptr},
      {"SetPosition with a malformed id", PlayerCall("SetPosition", {QVariant::fromValue(QDBusObjectPath("/x")), qlonglong{0}}), nullptr},
      {"SetPosition past the track's end", PlayerCall("SetPosition", {QVariant::fromValue(CurrentTrackId()), qlonglong{31000000}}), nullptr},
      {"OpenUri of a missing image", PlayerCall("OpenUri", {QStringLiteral("file:///no/such/disc.cue")}), "org.freedesktop.DBus.Error.FileNotFound"},
      {"OpenUri of a web address", PlayerCall("OpenUri", {QStringLiteral("https://example.invalid/a.mp3")}), "org.freedesktop.DBus.Error.NotSupported"},
      {"OpenUri of another image", PlayerCall("OpenUri", {QString::fromStdString("file://" + other_image_)}), "org.freedesktop.DBus.Error.NotSupported"},
      {"OpenUri of a drive that is not there", PlayerCall("OpenUri", {QStringLiteral("cdda://sr9/Track%2001.wav")}), "org.freedesktop.DBus.Error.InvalidArgs"},
      {"Seek with a text", PlayerCall("Seek", {QStringLiteral("far")}), "org.freedesktop.DBus.Error.UnknownMethod"},
      {"PlaybackStatus set", SetProperty("PlaybackStatus", QStringLiteral("Playing")), "org.freedesktop.DBus.Error.PropertyReadOnly"},
  };
  for (const Case& c : cases) {
    const QDBusMessage reply = Bus().call(c.call, QDBus::Block, 5000);
    if (c.error == nullptr) {
      EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.what << ": " << reply.errorMessage().toStdString();
    } else {
      EXPECT_EQ(reply.errorName().toStdString(), c.error) << c.what;
    }
  }
  // Values of a type that does not convert: an error (of the bus library's choosing).
  for (const QVariant& bad : {QVariant(QStringLiteral("loud")), QVariant(QStringList{"a", "b"})}) {
    EXPECT_EQ(Bus().call(SetProperty("Volume", bad), QDBus::Block, 5000).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(Bus().call(SetProperty("Shuffle", QVariant(QStringList{"a"})), QDBus::Block, 5000).type(),
              QDBusMessage::ErrorMessage);
  }
  // The disc played on in track 1 through all of that, without a jump.
  SpinFor(std::chrono::milliseconds(100));
  EXPECT_EQ(seeked.count(), 1);
  EXPECT_EQ(Playerctl({"metadata", "xesam:trackNumber"}), "1");
  EXPECT_GE(std::stod(Playerctl({"position"})), 5.0);
  EXPECT_EQ(Playerctl({"volume"}), "1.000000");
  // A jump beyond the end of the track is the next track.
  Bus().call(PlayerCall("Seek", {qlonglong{60000000}}), QDBus::Block, 5000);
  EXPECT_EQ(Playerctl({"metadata", "xesam:trackNumber"}), "2");
  // The image in the drive, by its address: played from the start of the order.
  Playerctl({"stop"});
  const QDBusMessage open = Bus().call(
      PlayerCall("OpenUri", {QString::fromUtf8(QUrl::fromLocalFile(QString::fromStdString(image_)).toEncoded())}),
      QDBus::Block, 5000);
  EXPECT_EQ(open.type(), QDBusMessage::ReplyMessage) << open.errorMessage().toStdString();
  EXPECT_EQ(Playerctl({"status"}), "Playing");
  EXPECT_EQ(Playerctl({"metadata", "xesam:trackNumber"}), "1");
}

// What a caller sends does not come back unbounded, and a value of another
// type than the property's is refused instead of converted.
TEST_F(MprisProcess, HugeAddressesComeBackCutAndValuesOfTheWrongTypeAreRefused) {
  StartPlayer({image_});
  ASSERT_TRUE(WaitForName());
  const QString huge(10 << 20, QLatin1Char('a'));
  const struct {
    QString uri;
    const char* error;
  } addresses[] = {
      {QStringLiteral("file:///") + huge, "org.freedesktop.DBus.Error.FileNotFound"},
      {QStringLiteral("cdda://") + huge, "org.freedesktop.DBus.Error.InvalidArgs"},
  };
  for (const auto& a : addresses) {
    SCOPED_TRACE(a.error);
    const QDBusMessage reply = Bus().call(PlayerCall("OpenUri", {a.uri}), QDBus::Block, 20000);
    EXPECT_EQ(reply.errorName().toStdString(), a.error);
    EXPECT_LT(reply.errorMessage().size(), 300);
    EXPECT_TRUE(reply.errorMessage().endsWith(QChar(0x2026))) << reply.errorMessage().left(80).toStdString();
  }

  const struct {
    const char* property;
    QVariant value;
  } wrong[] = {
      {"Shuffle", QVariant(QStringLiteral("true"))},
      {"Shuffle", QVariant(int32_t{1})},
      {"LoopStatus", QVariant(int32_t{2})},
      {"LoopStatus", QVariant(true)},
      {"Volume", QVariant(QStringLiteral("0.5"))},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.property);
    const QDBusMessage reply = Bus().call(SetProperty(w.property, w.value), QDBus::Block, 5000);
    EXPECT_EQ(reply.errorName().toStdString(), "org.freedesktop.DBus.Error.InvalidArgs");
  }
  EXPECT_EQ(Playerctl({"shuffle"}), "Off");
  EXPECT_EQ(Playerctl({"loop"}), "None");
  EXPECT_EQ(Playerctl({"volume"}), "1.000000");
  // The right types still set them.
  EXPECT_EQ(Bus().call(SetProperty("Shuffle", QVariant(true)), QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(Bus().call(SetProperty("LoopStatus", QStringLiteral("Playlist")), QDBus::Block, 5000).type(),
            QDBusMessage::ReplyMessage);
  EXPECT_EQ(Playerctl({"shuffle"}), "On");
  EXPECT_EQ(Playerctl({"loop"}), "Playlist");

  // The object still describes the properties interface once.
  const QDBusMessage xml = Bus().call(
      QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.tunebay"), QStringLiteral("/org/mpris/MediaPlayer2"),
                                     QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect")),
      QDBus::Block, 5000);
  ASSERT_EQ(xml.arguments().size(), 1);
  const QString text = xml.arguments()[0].toString();
  EXPECT_EQ(text.count(QStringLiteral("<interface name=\"org.freedesktop.DBus.Properties\">")), 1) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("<property name=\"Shuffle\" type=\"b\" access=\"readwrite\"/>")))
      << text.toStdString();
}

TEST_F(MprisProcess, WithTheDoorOpenTheControlsAreOffAndDoNothing) {
  StartPlayer({image_});
  ASSERT_TRUE(WaitForName());
  Remote(3);  // idle: eject
  ASSERT_TRUE(WaitForState(0));
  ASSERT_TRUE(WaitFor([&] { return qdbus_cast<QVariantMap>(Property("Metadata").value<QDBusArgument>()).isEmpty(); }));
  EXPECT_EQ(Playerctl({"status"}), "Stopped");
  for (const char* name : {"CanPlay", "CanPause", "CanGoNext", "CanSeek"}) EXPECT_FALSE(Property(name).toBool()) << name;
  // None of them closes the door (the remote control's play would).
  for (const char* command : {"play-pause", "play", "next", "previous"}) Playerctl({command});
  SpinFor(std::chrono::milliseconds(1200));
  int32_t state = -1;
  ASSERT_TRUE(Query(&state));
  EXPECT_EQ(state, 0);
}

TEST_F(MprisProcess, WithoutASessionBusThePlayerRunsAndSaysSoOnce) {
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  testing::Spawned& player = StartPlayer({image_});
  int32_t state = -1;
  ASSERT_TRUE(Query(&state));
  EXPECT_EQ(state, 1);
  const std::string log = Log(player);
  const size_t said = log.find("no session bus");
  EXPECT_NE(said, std::string::npos) << log;
  EXPECT_EQ(said, log.rfind("no session bus"));
}

// New discs and tracks reach the desktop's notification service only where
// the player's own tip of that kind is off and the Display option is on.
TEST_F(MprisProcess, AnnouncementsGoToTheNotificationServiceInsteadOfTurnedOffTips) {
  FakeNotifications notifications(Bus());
  ASSERT_TRUE(notifications.registered());
  struct Case {
    int disc_tip, track_tip, option;
    std::vector<std::string> summaries;  // after arrival with auto start, then next
  } cases[] = {
      {0, 0, 1, {"First Light", "1. Morning", "2. Afternoon"}},
      {1, 0, 1, {"1. Morning", "2. Afternoon"}},
      {0, 0, 0, {}},
      {1, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.disc_tip << c.track_tip << c.option);
    SetSettings({{"Display", "PopupTipOnNewDisc", c.disc_tip},
                 {"Display", "PopupTipOnNewTrack", c.track_tip},
                 {"Display", "UseDesktopNotifications", c.option},
                 {"General", "AutoStart", 1},
                 {"General", "RecallPos", 0}});
    notifications.Clear();
    testing::Spawned& player = StartPlayer({image_});
    ASSERT_TRUE(WaitForName());
    ASSERT_TRUE(WaitForState(2));
    Playerctl({"next"});  // announced by the poll that follows the command
    SpinFor(std::chrono::milliseconds(300));
    EXPECT_EQ(notifications.summaries(), c.summaries);
    for (const std::string& body : notifications.bodies()) {
      EXPECT_NE(body.find("Vantrel Ensemble"), std::string::npos) << body;
    }
    kill(player.pid, SIGTERM);
    EXPECT_EQ(WaitExit(&player), 0);
    ASSERT_TRUE(WaitFor([&] { return !NameHasOwner(); }));
  }
}

}  // namespace
}  // namespace tunebay::mpris
