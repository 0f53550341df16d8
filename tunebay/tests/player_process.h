// Real tunebay processes for the tests: a fresh registry with rekka
// registered, a private runtime folder for the instance socket, a catalogue
// and a disc image, and helpers to start players and talk to them.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/cdaudio/position.h"
#include "platform/cdaudio/tests/disc_fixture.h"
#include "platform/com/tests/run_process.h"
#include "platform/com/tests/temp_config_dir.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/instance_protocol.h"
#include "tunelib/discid/disc_id.h"

namespace tunebay::testing {

// The id of the three-track disc of the fixture (30 s tracks from 0:02:00).
inline uint32_t FixtureDiscId() {
  namespace cd = vantrel::cdaudio;
  const uint32_t positions[] = {cd::PackMsf(0, 2, 0), cd::PackMsf(0, 32, 0), cd::PackMsf(1, 2, 0),
                                cd::PackMsf(1, 32, 0)};
  return ComputeDiscId(3, positions);
}

using vantrel::testing::SpawnWithOutput;

struct Spawned {
  pid_t pid = -1;
  std::string log;
};

class PlayerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto reg = vantrel::testing::RunProcess({REGSVR_PATH, REKKA_LIBRARY_PATH});
    ASSERT_EQ(reg.exit_code, 0) << reg.output;
    runtime_ = folder_.File("run");
    ASSERT_EQ(mkdir(runtime_.c_str(), 0700), 0);
    old_runtime_ = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    setenv("VANTREL_CD_OUTPUT", ("wav:" + folder_.File("out.wav")).c_str(), 1);
    // The tests hold the catalogue with a file lock of their own, outside the
    // access mutex: the players wait for it only briefly.
    setenv("VANTREL_CATALOGUE_WAIT_MS", "300", 1);
    socket_ = runtime_ + "/TunebayMapping";
    catalogue_ = folder_.File("discs.rkc");
    CatalogueAccess access;
    ASSERT_TRUE(access.Open(catalogue_, kOpenCreateIfMissing));
    access.SetInt("Internet", "AlwaysConnect", 0);
    access.SetInt("General", "AutoStart", 0);
    access.SetInt("General", "RunWizard", 0);
    access.Close();
    image_ = vantrel::cdaudio::test::WriteImage(folder_, "disc", "track silence 30\ntrack silence 30\ntrack silence 30\n");
  }
  void TearDown() override {
    for (Spawned& p : players_) Kill(&p);
    if (old_runtime_.empty()) unsetenv("XDG_RUNTIME_DIR");
    else setenv("XDG_RUNTIME_DIR", old_runtime_.c_str(), 1);
    unsetenv("VANTREL_CD_OUTPUT");
    unsetenv("VANTREL_CATALOGUE_WAIT_MS");
  }

  Spawned Spawn(const std::vector<std::string>& args) {
    Spawned p;
    p.log = folder_.File("player" + std::to_string(players_.size()) + ".log");
    std::vector<std::string> all = {TUNEBAY_PATH};
    all.insert(all.end(), args.begin(), args.end());
    p.pid = SpawnWithOutput(all, p.log);
    return p;
  }
  // Starts the first player and waits until its engine answers. The fixture
  // kills it at the end unless it was seen to exit.
  Spawned& StartPlayer(std::vector<std::string> args) {
    args.insert(args.begin(), {"/nologo", "/db:" + catalogue_});
    players_.push_back(Spawn(args));
    Spawned& p = players_.back();
    for (int i = 0; i < 200; ++i) {
      int32_t state = 0;
      if (Query(&state) && state != instance::kAnswerStarting) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << "the player did not come up: " << Log(p);
    return p;
  }
  // Runs a second player to its end; exit status and output.
  vantrel::testing::ProcessResult RunSecond(const std::vector<std::string>& args) {
    std::vector<std::string> all = {TUNEBAY_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return vantrel::testing::RunProcess(all);
  }
  bool Query(int32_t* state) {
    instance::Request request;
    request.message = instance::kMessageState;
    return instance::SendToPlayer(request, 2000, state, socket_) == instance::Sent::kAnswered;
  }
  // Waits until the player's polls report the state.
  bool WaitForState(int32_t want) {
    int32_t state = -100;
    for (int i = 0; i < 100; ++i) {
      if (Query(&state) && state == want) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return false;
  }
  int32_t Remote(int code) {
    instance::Request request;
    request.message = instance::kMessageRemote;
    request.first = code;
    int32_t answer = -100;
    EXPECT_EQ(instance::SendToPlayer(request, 5000, &answer, socket_), instance::Sent::kAnswered);
    return answer;
  }
  // Waits for the process to end; its exit status, -1 on a timeout or signal.
  int WaitExit(Spawned* p, int timeout_ms = 10000) {
    for (int waited = 0; p->pid > 0 && waited < timeout_ms; waited += 20) {
      int status = 0;
      if (waitpid(p->pid, &status, WNOHANG) == p->pid) {
        p->pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }
  void Kill(Spawned* p) {
    if (p->pid <= 0) return;
    kill(p->pid, SIGKILL);
    waitpid(p->pid, nullptr, 0);
    p->pid = -1;
  }
  static std::string Log(const Spawned& p) {
    std::ifstream in(p.log);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  int DiscField(uint32_t id, const std::string& field, int fallback) {
    CatalogueAccess access;
    if (!access.Open(catalogue_, kOpenSilent)) return -12345;
    return access.GetDiscInt(id, field, fallback);
  }

  vantrel::testing::TempConfigDir config_;
  vantrel::cdaudio::test::TempFolder folder_;
  std::string runtime_, old_runtime_, socket_, catalogue_, image_;
  std::list<Spawned> players_;
};

}  // namespace tunebay::testing
