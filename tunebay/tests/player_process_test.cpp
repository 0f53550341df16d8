// Real tunebay processes: the single instance over the socket, second starts
// handing over their requests, remote control, bad requests, a stale socket,
// termination in order, and catalogues that are locked at start or while
// running.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <atomic>
#include <thread>

#include "platform/cdaudio/position.h"
#include "platform/cdaudio/tests/fifo_watchdog.h"
#include "tunebay/tests/player_process.h"

namespace tunebay {
namespace {

namespace cd = vantrel::cdaudio;

using testing::FixtureDiscId;
using testing::PlayerProcessTest;

TEST_F(PlayerProcessTest, ASecondStartHandsItsRequestToTheFirstAndEnds) {
  testing::Spawned& first = StartPlayer({image_});
  int32_t state = -1;
  ASSERT_TRUE(Query(&state));
  EXPECT_EQ(state, 1);  // idle: auto start is off

  // The drive of the image is A: in the first player (no CD drives here).
  auto other = RunSecond({"B:\\TRACK01.CDA"});
  EXPECT_EQ(other.exit_code, 0);
  EXPECT_NE(other.output.find("Tunebay is already playing using another CD-ROM drive"), std::string::npos)
      << other.output;
  auto missing = RunSecond({"a:\\track9.cda"});
  EXPECT_NE(missing.output.find("Specified track was not found in the current play list"), std::string::npos);
  auto plain = RunSecond({});
  EXPECT_NE(plain.output.find("Tunebay is already running!"), std::string::npos);
  auto autorun = RunSecond({"/autorun"});
  EXPECT_EQ(autorun.exit_code, 0);
  EXPECT_EQ(autorun.output, "");

  auto track = RunSecond({"a:\\track02.cda"});
  EXPECT_EQ(track.output, "");
  EXPECT_TRUE(WaitForState(2));
  // The image named by its path is the same drive; playing, it goes on.
  auto by_path = RunSecond({image_});
  EXPECT_EQ(by_path.output, "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(first.pid, SIGTERM);
  EXPECT_EQ(WaitExit(&first), 0) << Log(first);
  // Stopped on exit: the position is remembered, in track 3.
  const uint32_t position = static_cast<uint32_t>(DiscField(FixtureDiscId(), "Position", 0));
  EXPECT_EQ(cd::TmsfTrack(position), 2);
  EXPECT_EQ(DiscField(FixtureDiscId(), "Status", 0), 2);
  EXPECT_FALSE(std::filesystem::exists(socket_));
}

TEST_F(PlayerProcessTest, RemoteControlAndGarbageOnTheSocket) {
  StartPlayer({image_});
  const std::string tunetool = TUNETOOL_PATH;
  auto play = vantrel::testing::RunProcess({tunetool, "remote", "play"});
  EXPECT_EQ(play.exit_code, 0) << play.output;
  EXPECT_TRUE(WaitForState(2));
  auto state = vantrel::testing::RunProcess({tunetool, "remote", "state"});
  EXPECT_EQ(state.output, "Playing\n");
  EXPECT_EQ(Remote(4), 3);  // pause
  EXPECT_EQ(Remote(4), 2);  // resume
  EXPECT_EQ(Remote(3), 1);  // stop
  Remote(3);                // idle: eject
  EXPECT_TRUE(WaitForState(0));
  int32_t now = -1;

  // Garbage, a frame with an unknown message and a huge path: each
  // connection is dropped, the player carries on.
  const std::string junk[] = {"hello player, play something\n", std::string("TBAY\x07\0\0\0", 8) + std::string(12, '\0'),
                              std::string("TBAY\x39\x04\0\0", 8) + std::string(8, '\0') + "\xff\xff\xff\x7f"};
  for (const std::string& bytes : junk) {
    int fd = -1;
    ASSERT_EQ(instance::ConnectToPlayer(socket_, &fd), instance::Connected::kYes);
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    char reply[8];
    EXPECT_LE(recv(fd, reply, sizeof reply, 0), 0);  // closed without an answer
    close(fd);
  }
  EXPECT_TRUE(Query(&now));
  auto usage = vantrel::testing::RunProcess({tunetool, "remote", "dance"});
  EXPECT_EQ(usage.exit_code, 2);
}

// A damaged Nero image (this one crashed libcdio's reader) is an empty drive
// to the player and a damaged image to tunetool.
TEST_F(PlayerProcessTest, ADamagedNeroImageIsADamagedImageNotACrash) {
  const std::string nrg = folder_.File("damaged.nrg");
  std::ofstream(nrg, std::ios::binary)
      << std::string("\x10\x45\xfd\x02\x09\x69\xe6\x3b\x3a\xa1\xdf\x15NER5\xaa\x6d\x61\xe9\x66\xb2\xfb\xa4", 24);
  auto toc = vantrel::testing::RunProcess({TUNETOOL_PATH, "toc", nrg});
  EXPECT_EQ(toc.exit_code, 1);
  EXPECT_NE(toc.output.find("damaged or unknown disc image"), std::string::npos) << toc.output;
  testing::Spawned& player = StartPlayer({nrg});
  EXPECT_TRUE(WaitForState(0));
  EXPECT_EQ(Remote(4), 0);  // "load": the door closes on the same damaged image
  int32_t state = -1;
  EXPECT_TRUE(Query(&state));
  EXPECT_EQ(state, 0);
  kill(player.pid, SIGTERM);
  EXPECT_EQ(WaitExit(&player), 0) << Log(player);
}

// A sheet naming a FIFO or a device held tunetool, and the player's user
// interface (which opens the image), until a writer appeared: both now say
// at once that the image cannot be read, and the player goes on answering.
TEST_F(PlayerProcessTest, ASheetNamingAFifoOrADeviceIsRefusedWithoutWaiting) {
  const std::string fifo = folder_.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(folder_.File("piped.bin").c_str(), 0600), 0);  // libcdio reads piped.cue's data here
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder_.File(name), std::ios::binary) << text;
    return folder_.File(name);
  };
  const std::string piped_cue = write("piped.cue", "FILE \"piped.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
  const std::string fifo_toc = write("fifo.toc", "CD_DA\nTRACK AUDIO\nFILE \"" + fifo + "\" 0\n");
  const std::string zero_toc = write("zero.toc", "CD_DA\nTRACK AUDIO\nFILE \"/dev/zero\" 0\n");
  for (const std::string& sheet : {piped_cue, fifo_toc, zero_toc}) {
    SCOPED_TRACE(sheet);
    auto toc = vantrel::testing::RunProcessKilledAfter({TUNETOOL_PATH, "toc", sheet}, std::chrono::seconds(30));
    EXPECT_EQ(toc.exit_code, 1);  // -1: killed while it waited
    EXPECT_NE(toc.output.find("cannot read the disc in A: (" + sheet + ") (disc image or its data file missing or not a regular file"),
              std::string::npos)
        << toc.output;
  }
  for (const std::string& sheet : {piped_cue, fifo_toc}) {
    SCOPED_TRACE(sheet);
    // A player stuck on the FIFO answers nobody, and a connection to it waits.
    cd::test::FifoWatchdog watchdog({fifo, folder_.File("piped.bin")});
    testing::Spawned& player = StartPlayer({sheet});
    EXPECT_TRUE(WaitForState(0));  // no disc
    EXPECT_EQ(Remote(4), 0);       // "load": the door closes on the same image
    EXPECT_FALSE(watchdog.fired()) << "the player waited on the FIFO";
    kill(player.pid, SIGTERM);
    EXPECT_EQ(WaitExit(&player), 0) << Log(player);
  }
}

// A raw client connection to the player's socket.
int OpenClient(const std::string& socket_path) {
  int fd = -1;
  EXPECT_EQ(instance::ConnectToPlayer(socket_path, &fd), instance::Connected::kYes);
  return fd;
}

// True when the player closed the connection (within a second) without
// answering.
bool ClosedWithoutAnswer(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 1000) <= 0) return false;
  char byte = 0;
  return recv(fd, &byte, 1, 0) <= 0;
}

// A client that sends requests as fast as it can and never reads: the player
// stops taking them once its answers queue up, so the client is held back by
// the socket instead of the player's memory filling with answers.
// Resident memory of a process in KiB, from /proc.
long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

TEST_F(PlayerProcessTest, AClientThatNeverReadsIsHeldBackNotBuffered) {
  testing::Spawned& player = StartPlayer({image_});
  const long before = ResidentKiB(player.pid);
  const int fd = OpenClient(socket_);
  fcntl(fd, F_SETFL, O_NONBLOCK);
  const std::string frame = instance::EncodeRequest({instance::kMessageState, 0, 0, ""});
  size_t sent = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    if (n > 0) sent += static_cast<size_t>(n);
    if (n < 0 && errno != EAGAIN) break;  // closed by the player
  }
  // What the kernel buffers hold, far below what the client tried to send,
  // and no pile of answers in the player.
  EXPECT_LT(sent, 1u << 20);
  EXPECT_LT(ResidentKiB(player.pid) - before, 4 * 1024) << "sent " << sent;
  int32_t state = -1;
  EXPECT_TRUE(Query(&state));  // others are still served
  close(fd);
}

// The files a process has mapped, from /proc.
std::string MappedFiles(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  return std::string(std::istreambuf_iterator<char>(maps), {});
}

// libcurl and its TLS stack come with the first request, not with the start:
// a player that has looked nothing up does not carry them.
TEST_F(PlayerProcessTest, APlayerThatMadeNoRequestHasNoHttpStackLoaded) {
  testing::Spawned& player = StartPlayer({image_});
  const std::string maps = MappedFiles(player.pid);
  EXPECT_NE(maps.find("libtunelib.so"), std::string::npos);
  EXPECT_EQ(maps.find("libcurl"), std::string::npos);
  EXPECT_EQ(maps.find("libtunehttp.so"), std::string::npos);
}

// Sixteen connections at once; the seventeenth is closed unanswered.
TEST_F(PlayerProcessTest, TheSeventeenthConnectionIsClosed) {
  StartPlayer({image_});
  std::vector<int> idle;
  for (int i = 0; i < 16; ++i) idle.push_back(OpenClient(socket_));
  const int seventeenth = OpenClient(socket_);
  const std::string frame = instance::EncodeRequest({instance::kMessageState, 0, 0, ""});
  send(seventeenth, frame.data(), frame.size(), MSG_NOSIGNAL);
  EXPECT_TRUE(ClosedWithoutAnswer(seventeenth));
  close(seventeenth);
  int32_t answer = -100;
  EXPECT_TRUE(instance::Exchange(idle[15], {instance::kMessageState, 0, 0, ""}, 2000, &answer));
  EXPECT_EQ(answer, 1);
  for (int fd : idle) close(fd);
}

// Clients dripping one byte every four seconds hold every connection, but
// each frame has five seconds: they are dropped and the state is answered.
TEST_F(PlayerProcessTest, DrippingClientsLoseTheirConnections) {
  StartPlayer({image_});
  std::vector<int> drippers;
  for (int i = 0; i < 20; ++i) {
    int fd = -1;
    if (instance::ConnectToPlayer(socket_, &fd) == instance::Connected::kYes) drippers.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::thread drip([&] {
    for (int round = 0; !done; ++round) {
      for (int fd : drippers) send(fd, &instance::kMagic[round % 4], 1, MSG_NOSIGNAL);
      for (int i = 0; i < 40 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const auto start = std::chrono::steady_clock::now();
  int32_t state = -1;
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() - start < std::chrono::seconds(12)) {
    answered = Query(&state);
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  done = true;
  drip.join();
  EXPECT_TRUE(answered);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
  for (int fd : drippers) close(fd);
}

TEST_F(PlayerProcessTest, AStaleSocketOfACrashedPlayerIsReplaced) {
  testing::Spawned& crashed = StartPlayer({image_});
  kill(crashed.pid, SIGKILL);
  WaitExit(&crashed);
  ASSERT_TRUE(std::filesystem::exists(socket_));  // left behind
  auto none = vantrel::testing::RunProcess({TUNETOOL_PATH, "remote", "state"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_NE(none.output.find("no player is running"), std::string::npos);
  StartPlayer({image_});
  int32_t state = -1;
  EXPECT_TRUE(Query(&state));
  EXPECT_EQ(state, 1);
  struct stat file {};
  ASSERT_EQ(stat(socket_.c_str(), &file), 0);
  EXPECT_TRUE(S_ISSOCK(file.st_mode));
  EXPECT_EQ(file.st_mode & 0777, 0700u);  // the user's alone
}

// Two frames in one write, then one frame in two writes: three answers on
// the one connection.
TEST_F(PlayerProcessTest, FramesJoinedOrSplitAreEachAnswered) {
  StartPlayer({image_});
  const int fd = OpenClient(socket_);
  const std::string state = instance::EncodeRequest({instance::kMessageState, 0, 0, ""});
  const std::string joined = state + state;
  ASSERT_EQ(send(fd, joined.data(), joined.size(), MSG_NOSIGNAL), static_cast<ssize_t>(joined.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(send(fd, state.data(), 7, MSG_NOSIGNAL), 7);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(send(fd, state.data() + 7, state.size() - 7, MSG_NOSIGNAL), static_cast<ssize_t>(state.size() - 7));
  std::string answers;
  while (answers.size() < 3 * instance::kAnswerSize) {
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 3000), 0) << "answers so far: " << answers.size();
    char bytes[64];
    const ssize_t n = recv(fd, bytes, sizeof bytes, 0);
    ASSERT_GT(n, 0);
    answers.append(bytes, static_cast<size_t>(n));
  }
  EXPECT_EQ(answers.size(), 3 * instance::kAnswerSize);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(answers.substr(i * instance::kAnswerSize, instance::kAnswerSize), instance::EncodeAnswer(1));
  close(fd);
}

TEST_F(PlayerProcessTest, ALockedCatalogueAtStartUpEndsThePlayer) {
  const int fd = open(catalogue_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  auto result = RunSecond({"/nologo", "/db:" + catalogue_, image_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("Could not open database:\n" + catalogue_), std::string::npos) << result.output;
  EXPECT_FALSE(std::filesystem::exists(socket_));
  auto garbage = folder_.File("garbage.rkc");
  std::ofstream(garbage) << "not a catalogue at all";
  result = RunSecond({"/nologo", "/db:" + garbage, image_});
  EXPECT_EQ(result.exit_code, 1);
  close(fd);
}

TEST_F(PlayerProcessTest, ACatalogueLockedWhileRunningIsSaidOnceAndThePlayerPlaysOn) {
  testing::Spawned& player = StartPlayer({image_});
  const int fd = open(catalogue_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  // Ejecting stores the disc's position at the next write-back, which cannot
  // reach the locked file: the player says why (no one answers: No, No) and
  // plays on with the catalogue read-only.
  Remote(3);  // idle: eject
  for (int i = 0; i < 500 && Log(player).find("plays on with the catalogue read-only") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  close(fd);
  char record[32];
  std::snprintf(record, sizeof record, " [Record %08x]", FixtureDiscId());
  const std::string said = "Could not save to the catalogue:\n" + catalogue_ + record +
                           "\nAnother program holds the file locked.\n";
  EXPECT_NE(Log(player).find(said), std::string::npos) << Log(player);
  EXPECT_TRUE(WaitForState(0)) << Log(player);
  Remote(3);  // the disc again
  EXPECT_TRUE(WaitForState(1)) << Log(player);
  const std::string log = Log(player);
  EXPECT_EQ(log.find("Could not save", log.find(said) + 1), std::string::npos) << log;  // once
  EXPECT_EQ(log.find("Fatal error"), std::string::npos) << log;
  kill(player.pid, SIGTERM);
  EXPECT_EQ(WaitExit(&player), 0) << Log(player);
  // The catalogue is whole: what the player stored before is there.
  EXPECT_EQ(DiscField(FixtureDiscId(), "TrackCount", 0), 3);
}

}  // namespace
}  // namespace tunebay
