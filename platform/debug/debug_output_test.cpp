/*
 * Checks the debug output within the process through captures, and its default behaviour through a
 * child process. The child is needed because the environment switch is read once per process, so
 * each value has to be tried in a fresh one. ProbeStderr starts it with a chosen environment and
 * collects its stderr through a pipe.
 */
#include "platform/debug/debug_output.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vantrel::debug {
namespace {

TEST(DebugOutputTest, CaptureCollectsOutputAndPrintf) {
  ScopedCapture capture;
  Output("Rekka: Database opened, time stamp 3.\n");
  Printf("PROFILE: %d ms (%s)\n", 7, "Taken from cache");
  const std::string long_text(1000, 'x');
  // Gives 1011 characters, which forces the second formatting pass.
  Printf("%s|%u\n", long_text.c_str(), 4000000000u);  // past the small buffer
  EXPECT_EQ(capture.Text(), "Rekka: Database opened, time stamp 3.\nPROFILE: 7 ms (Taken from cache)\n" +
                                long_text + "|4000000000\n");
}

TEST(DebugOutputTest, NestedCapturesRestoreTheOuterOne) {
  ScopedCapture outer;
  Output("a");
  {
    ScopedCapture inner;
    Output("b");
    EXPECT_EQ(inner.Text(), "b");
  }
  Output("c");
  EXPECT_EQ(outer.Text(), "ac");
}

TEST(DebugOutputTest, MessagesFromManyThreadsStayWhole) {
  ScopedCapture capture;
  constexpr int kThreads = 8;
  constexpr int kMessages = 500;
  std::vector<std::thread> threads;
  // Thread numbers have one digit and message numbers are padded to four, so each message has
  // exactly 8 characters. The check below relies on this to find the message boundaries.
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kMessages; ++i) Printf("<%d:%04d>", t, i);
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string text = capture.Text();
  ASSERT_EQ(text.size(), size_t{kThreads * kMessages * 8});
  for (size_t i = 0; i < text.size(); i += 8) {
    ASSERT_EQ(text[i], '<') << i;
    ASSERT_EQ(text[i + 7], '>') << i;
  }
}

// Runs the probe with REKKA_DEBUG set to `value` (or unset) and returns what
// it wrote to stderr.
std::string ProbeStderr(const char* value) {
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    // An inherited setting is removed first, so the child sees the value under test or none.
    if (std::string(*e).rfind("REKKA_DEBUG=", 0) != 0) env_strings.emplace_back(*e);
  }
  if (value != nullptr) env_strings.push_back(std::string("REKKA_DEBUG=") + value);
  std::vector<char*> env;
  // The pointers are taken only once the list of strings is complete, as adding to it could move
  // them.
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "<pipe failed>";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  char path[] = DEBUG_OUTPUT_PROBE;
  char* argv[] = {path, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its write end, or the read loop would never see the end of the data.
  close(pipe_fds[1]);
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(pipe_fds[0]);
  // Without a child there is nothing to wait for, so this comes before waitpid.
  if (rc != 0) return "<spawn failed>";
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "<probe failed>";
  return out;
}

TEST(DebugOutputTest, SilentUnlessRekkaDebugIsOne) {
  EXPECT_EQ(ProbeStderr(nullptr), "");
  EXPECT_EQ(ProbeStderr("0"), "");
  // Only the exact text "1" enables the output; other words count as off.
  EXPECT_EQ(ProbeStderr("yes"), "");
  EXPECT_EQ(ProbeStderr("1"), "Rekka: probe\nPROFILE: 12 ms (Substitute complete)\n");
}

}  // namespace
}  // namespace vantrel::debug
