// Test helpers: a private PulseAudio sound server with one null sink in the
// format of CD-DA, started by the test and ended by its pid, and a recorder of
// what that sink played. Players reach the server through ALSA's pulse plugin
// (ALSA device "pulse") because PULSE_SERVER names it for the whole process
// and its children while the server lives.
//
// The null sink is made without rewinds: a sink that rewinds to start a new
// stream at once takes back silence its monitor has already handed to the
// recorder, and the recording then misses the new stream's first frames.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cdaudio/tests/disc_fixture.h"
#include "platform/com/tests/run_process.h"

extern char** environ;

namespace vantrel::cdaudio::test {

// The program's path on PATH, or "" when it is not installed.
inline std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

inline void EndProcess(pid_t* pid, int signal) {
  if (*pid <= 0) return;
  kill(*pid, signal);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

// Polls until done() holds; false after the timeout.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class PulseServer {
 public:
  PulseServer() {
    pulseaudio_ = FindProgram("pulseaudio");
    pactl_ = FindProgram("pactl");
    parec_ = FindProgram("parec");
    if (pulseaudio_.empty() || pactl_.empty() || parec_.empty()) return;
    const std::string socket = folder_.File("native");
    const std::string state = folder_.File("state");
    mkdir(state.c_str(), 0700);
    // Its own home and runtime folders, so that it reads no configuration of
    // the person running the tests; shared memory off, as between hosts.
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", state.c_str(), 1);
    setenv("PULSE_STATE_PATH", state.c_str(), 1);
    setenv("PULSE_COOKIE", folder_.File("cookie").c_str(), 1);
    pid_ = vantrel::testing::SpawnWithOutput({pulseaudio_, "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                        "--disable-shm=yes", "--log-target=stderr", "--log-level=error",
                        "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                        "-L", "module-null-sink sink_name=cd rate=44100 format=s16le channels=2 norewinds=1"},
                       folder_.File("pulse.log"));
    ready_ = pid_ > 0 && WaitUntil([this] { return Ask({"info"}).exit_code == 0; }, std::chrono::seconds(10));
  }
  ~PulseServer() {
    EndProcess(&recorder_, SIGINT);
    EndProcess(&pid_, SIGTERM);
    unsetenv("PULSE_SERVER");
    unsetenv("PULSE_RUNTIME_PATH");
    unsetenv("PULSE_STATE_PATH");
    unsetenv("PULSE_COOKIE");
  }
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // Why the server is not there ("" when it runs).
  std::string Missing() const {
    if (pulseaudio_.empty() || pactl_.empty() || parec_.empty()) return "pulseaudio or pulseaudio-utils not installed";
    return ready_ ? "" : "the sound server did not start: " + Log();
  }

  // Playback streams the server is mixing.
  int Streams() const {
    const vantrel::testing::ProcessResult listed = Ask({"list", "short", "sink-inputs"});
    if (listed.exit_code != 0) return -1;
    int lines = 0;
    for (char c : listed.output) lines += c == '\n';
    return lines;
  }
  bool WaitForStreams(int count, std::chrono::milliseconds timeout = std::chrono::seconds(1)) const {
    return WaitUntil([&] { return Streams() == count; }, timeout);
  }

  // Records what the sink plays (raw CD-DA) until StopRecording. The monitor
  // is read in small fragments, so that the sink renders only a few
  // milliseconds ahead of time.
  void StartRecording() {
    recorder_ = vantrel::testing::SpawnWithOutput({parec_, "--device=cd.monitor", "--format=s16le", "--rate=44100", "--channels=2",
                             "--latency-msec=5", "--raw", folder_.File("recorded.raw")},
                            folder_.File("parec.log"));
  }
  // The frames recorded, silence left out.
  std::vector<Frame> StopRecording() {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last fragments
    EndProcess(&recorder_, SIGINT);
    std::ifstream in(folder_.File("recorded.raw"), std::ios::binary);
    std::vector<Frame> sound;
    Frame f{};
    while (in.read(reinterpret_cast<char*>(&f), sizeof f)) {
      if (!(f == Frame{0, 0})) sound.push_back(f);
    }
    return sound;
  }

 private:
  vantrel::testing::ProcessResult Ask(std::vector<std::string> args) const {
    args.insert(args.begin(), pactl_);
    return vantrel::testing::RunProcess(args);
  }
  std::string Log() const {
    std::ifstream in(folder_.File("pulse.log"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempFolder folder_;
  std::string pulseaudio_, pactl_, parec_;
  pid_t pid_ = -1;
  pid_t recorder_ = -1;
  bool ready_ = false;
};

}  // namespace vantrel::cdaudio::test
