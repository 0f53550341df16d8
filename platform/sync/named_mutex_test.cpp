/*
 * Tests NamedMutex across handles and threads of this process, a forked child, and helper
 * processes running the probe program. The fixture points XDG_RUNTIME_DIR at a fresh folder, and
 * Probe hands its environment on, so the helper and the test meet at the same lock files. Steps in
 * two processes are ordered by the lines the probe prints and by the closing of its stdin. That a
 * waiter stays blocked is shown by a short pause in which nothing happens, and that it gets
 * through by a join or a long read.
 */
#include "platform/sync/named_mutex.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vantrel::sync {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Uses EXPECT because ASSERT returns without a value on failure and so compiles only in void
// functions.
std::unique_ptr<NamedMutex> OpenMutex(std::string_view name) {
  std::unique_ptr<NamedMutex> mutex;
  EXPECT_EQ(NamedMutex::Open(name, &mutex), S_OK) << name;
  return mutex;
}

// TryLock from a thread of its own, through a handle of its own; releases
// again when it got the mutex.
bool FreeForAnotherThread(std::string_view name) {
  bool acquired = false;
  // Ownership is recursive per thread, so a TryLock on the calling thread would succeed even while
  // that thread holds the mutex. The join comes before `acquired` is read.
  std::thread([&] {
    auto mutex = OpenMutex(name);
    EXPECT_EQ(mutex->TryLock(&acquired), S_OK);
    if (acquired) {
      EXPECT_EQ(mutex->Unlock(), S_OK);
    }
  }).join();
  return acquired;
}

// named_mutex_probe running as a second process, with pipes to its stdin and
// stdout.
class Probe {
 public:
  explicit Probe(std::vector<std::string> args) {
    int in[2];
    int out[2];
    // When a pipe cannot be made, pid_ stays -1: Started() is then false and Wait() answers -1000.
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child must not keep the write end of its own stdin. While it held one, closing the
    // parent's end would not give it end of file, and `hold` would never unlock.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), NAMED_MUTEX_PROBE);
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, so the program path has to be inserted before
    // they are taken; a later insert would move the strings.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // After a failed spawn the content of pid_ is unspecified, hence the explicit reset.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // With the child's end of the output pipe still open here, a read would not see end of file
    // after the probe has ended.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Probe() {
    // A test that stops early leaves neither a running probe nor a zombie. Wait() resets pid_, so
    // a probe already collected is not signalled again, when its number might belong to another
    // process.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    CloseStdin();
    if (stdout_ >= 0) close(stdout_);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  bool Started() const { return pid_ > 0; }

  // The next line of output, or "" when none comes within `timeout`.
  std::string ReadLine(std::chrono::milliseconds timeout) {
    // Reads one byte at a time, so nothing behind the newline is taken from the pipe and lost to
    // the next call. The deadline covers the whole line, not each byte. End of output also gives
    // "", and a line cut short by either is dropped.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{stdout_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
      char c;
      if (read(stdout_, &c, 1) != 1) return "";
      if (c == '\n') return line;
      line.push_back(c);
    }
  }

  // End of file is what makes a `hold` probe unlock and exit. The reset to -1 lets the destructor
  // call this again without closing a descriptor twice.
  void CloseStdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }
  // Needs a probe that has started and was not yet waited for. pid_ is kept, so Wait() can still
  // collect the status.
  void Kill() { kill(pid_, SIGKILL); }

  // Exit code, or minus the signal that ended it.
  int Wait() {
    // Exit code 3 comes back as 3 and death by SIGKILL as -9; -1000 lies outside both ranges and
    // means there was nothing to collect.
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1000;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};

// The long wait is an upper bound that a passing test rarely uses up, while the short one is spent
// in full whenever the expectation holds.
constexpr auto kLongWait = 20s;   // for what must happen
constexpr auto kShortWait = 300ms;  // for what must not happen

// Every test gets a runtime folder of its own.
class NamedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp replaces the X characters in place. setenv copies the text,
    // so the array may go out of scope afterwards.
    char pattern[] = "/tmp/named_mutex_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    runtime_ = pattern;
    setenv("XDG_RUNTIME_DIR", pattern, 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(runtime_);
  }
  fs::path LockFolder() const { return runtime_ / "vantrel"; }

  fs::path runtime_;
};

TEST_F(NamedMutexTest, OwningThreadRecursesThroughAnyHandle) {
  auto a = OpenMutex("Rekka_Access_Mutex");
  auto b = OpenMutex("Rekka_Access_Mutex");
  EXPECT_TRUE(FreeForAnotherThread("Rekka_Access_Mutex"));

  ASSERT_EQ(a->Lock(), S_OK);
  ASSERT_EQ(b->Lock(), S_OK);
  bool acquired = false;
  // The third level: a->Lock made the depth 1, b->Lock 2, and a successful TryLock counts like a
  // Lock.
  ASSERT_EQ(b->TryLock(&acquired), S_OK);
  EXPECT_TRUE(acquired);
  EXPECT_EQ(a->Depth(), 3u);  // the thread's depth, through any handle
  unsigned elsewhere = 99;
  std::thread([&] { elsewhere = b->Depth(); }).join();
  EXPECT_EQ(elsewhere, 0u);

  // Handle `a` locked once but may unlock twice, because levels are counted for the thread and not
  // for the handle. The depth goes from 3 to 1.
  EXPECT_EQ(a->Unlock(), S_OK);
  EXPECT_EQ(a->Unlock(), S_OK);
  EXPECT_FALSE(FreeForAnotherThread("Rekka_Access_Mutex"));  // depth 1 left
  EXPECT_EQ(b->Unlock(), S_OK);
  EXPECT_TRUE(FreeForAnotherThread("Rekka_Access_Mutex"));
  EXPECT_EQ(b->Unlock(), E_FAIL);
}

TEST_F(NamedMutexTest, OtherThreadWaitsForTheOutermostUnlock) {
  auto mine = OpenMutex("m");
  ASSERT_EQ(mine->Lock(), S_OK);
  ASSERT_EQ(mine->Lock(), S_OK);
  std::atomic<bool> got{false};
  std::thread other([&] {
    auto theirs = OpenMutex("m");
    EXPECT_EQ(theirs->Lock(), S_OK);
    got = true;
    EXPECT_EQ(theirs->Unlock(), S_OK);
  });
  // A waiter that starts late also leaves `got` false, so this pause can miss a fault on a slow
  // machine but cannot report one that is not there.
  std::this_thread::sleep_for(kShortWait);
  EXPECT_FALSE(got);
  // Depth 2 becomes 1, which must not wake the waiter.
  EXPECT_EQ(mine->Unlock(), S_OK);
  std::this_thread::sleep_for(kShortWait);
  EXPECT_FALSE(got);
  EXPECT_EQ(mine->Unlock(), S_OK);
  other.join();
  EXPECT_TRUE(got);
}

TEST_F(NamedMutexTest, UnlockByANonOwnerFailsAndChangesNothing) {
  auto mutex = OpenMutex("m");
  EXPECT_EQ(mutex->Unlock(), E_FAIL);  // nobody owns it
  ASSERT_EQ(mutex->Lock(), S_OK);
  // The same handle on another thread: what counts is who calls, not which handle is used. The
  // check after it shows that the refused call did not release the mutex.
  std::thread([&] { EXPECT_EQ(mutex->Unlock(), E_FAIL); }).join();
  EXPECT_FALSE(FreeForAnotherThread("m"));
  EXPECT_EQ(mutex->Unlock(), S_OK);
  EXPECT_TRUE(FreeForAnotherThread("m"));
}

TEST_F(NamedMutexTest, NamesBecomeDistinctFilesInsideTheFolder) {
  // The percent sign is itself escaped; otherwise "a/b" and "a%2Fb" would both end up in
  // a%2Fb.mutex. The nul case passes its length, 8, because a string built from the bare literal
  // would end at the nul.
  const struct {
    std::string name;
    std::string file;
  } cases[] = {
      {"Rekka_Access_Mutex", "Rekka_Access_Mutex.mutex"},
      {"Tunebay Database Browser Mutex Object",
       "Tunebay%20Database%20Browser%20Mutex%20Object.mutex"},
      {"../../escape", "%2E%2E%2F%2E%2E%2Fescape.mutex"},
      {"a/b", "a%2Fb.mutex"},
      {"a%2Fb", "a%252Fb.mutex"},
      {"Local\\x.mutex", "Local%5Cx%2Emutex.mutex"},
      {std::string("nul\0byte", 8), "nul%00byte.mutex"},
  };
  // Handles stand in the order of `cases`, so handles[3] below is "a/b".
  std::vector<std::unique_ptr<NamedMutex>> handles;
  std::set<std::string> expected;
  for (const auto& c : cases) {
    handles.push_back(OpenMutex(c.name));
    expected.insert(c.file);
  }
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(LockFolder())) {
    found.insert(entry.path().filename().string());
  }
  EXPECT_EQ(found, expected);
  // Where "../../escape" would lead from the lock folder if it were used unescaped: up past
  // `vantrel` and the runtime folder into /tmp.
  EXPECT_FALSE(fs::exists("/tmp/escape.mutex"));

  // Names that differ only in their escaping are different mutexes.
  ASSERT_EQ(handles[3]->Lock(), S_OK);
  EXPECT_TRUE(FreeForAnotherThread("a%2Fb"));
  EXPECT_FALSE(FreeForAnotherThread("a/b"));
  EXPECT_EQ(handles[3]->Unlock(), S_OK);
}

TEST_F(NamedMutexTest, OpenRejectsBadArguments) {
  std::unique_ptr<NamedMutex> mutex;
  EXPECT_EQ(NamedMutex::Open("", &mutex), E_INVALIDARG);
  EXPECT_EQ(NamedMutex::Open(std::string(300, 'x'), &mutex), E_INVALIDARG);
  EXPECT_EQ(NamedMutex::Open(std::string(100, '/'), &mutex), E_INVALIDARG);  // 300 escaped
  EXPECT_EQ(NamedMutex::Open("m", nullptr), E_POINTER);
  // None of the refused calls stored a handle.
  EXPECT_EQ(mutex, nullptr);
  ASSERT_EQ(NamedMutex::Open("m", &mutex), S_OK);
  EXPECT_EQ(mutex->TryLock(nullptr), E_POINTER);
}

TEST_F(NamedMutexTest, RefusesALockFolderThatIsNotPrivate) {
  std::unique_ptr<NamedMutex> mutex;
  fs::create_directory(runtime_ / "elsewhere");
  // The link leads to a folder the user does own, and is refused all the same. The empty target
  // shows that nothing was created through it.
  fs::create_directory_symlink(runtime_ / "elsewhere", LockFolder());
  EXPECT_EQ(NamedMutex::Open("m", &mutex), E_ACCESSDENIED);
  EXPECT_TRUE(fs::is_empty(runtime_ / "elsewhere"));

  fs::remove(LockFolder());
  ASSERT_EQ(mkdir(LockFolder().c_str(), 0700), 0);
  // mkdir's mode is cut by the umask, so only chmod makes sure that the folder is open to
  // everyone.
  ASSERT_EQ(chmod(LockFolder().c_str(), 0777), 0);
  EXPECT_EQ(NamedMutex::Open("m", &mutex), E_ACCESSDENIED);

  // Removes only an empty folder, so this also relies on the refused Open having left no file
  // behind.
  fs::remove(LockFolder());
  ASSERT_EQ(symlink("elsewhere/x", (LockFolder()).c_str()), 0);  // dangling
  EXPECT_EQ(NamedMutex::Open("m", &mutex), E_ACCESSDENIED);
  EXPECT_EQ(mutex, nullptr);
}

TEST_F(NamedMutexTest, WithoutRuntimeFolderUsesAPrivateFolderInTmp) {
  const fs::path folder = "/tmp/vantrel-" + std::to_string(geteuid());
  // This folder is outside the fixture's and may be in use by other programs of the user. The
  // process id keeps runs apart, and only the test's own file is removed at the end.
  const std::string name = "named_mutex_test_" + std::to_string(getpid());
  // Unset and relative must lead to the same fallback. The cast gives both list elements one type,
  // without which the list's type could not be deduced.
  for (const char* runtime : {static_cast<const char*>(nullptr), "relative/dir"}) {
    if (runtime == nullptr) {
      unsetenv("XDG_RUNTIME_DIR");
    } else {
      setenv("XDG_RUNTIME_DIR", runtime, 1);
    }
    auto mutex = OpenMutex(name);
    struct stat st {};
    // lstat does not follow links, so a symlink in place of the folder would fail the directory
    // check.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(folder / (name + ".mutex")));
  }
  fs::remove(folder / (name + ".mutex"));
  EXPECT_FALSE(fs::exists("relative"));
}

TEST_F(NamedMutexTest, AnotherProcessWaitsUntilRelease) {
  auto mutex = OpenMutex("Rekka_Access_Mutex");
  ASSERT_EQ(mutex->Lock(), S_OK);
  ASSERT_EQ(mutex->Lock(), S_OK);
  Probe probe({"lock", "Rekka_Access_Mutex"});
  ASSERT_TRUE(probe.Started());
  // Silence is expected at depth 2 and again at depth 1; only the second Unlock lets the probe
  // print.
  EXPECT_EQ(probe.ReadLine(kShortWait), "");
  EXPECT_EQ(mutex->Unlock(), S_OK);
  EXPECT_EQ(probe.ReadLine(kShortWait), "");
  EXPECT_EQ(mutex->Unlock(), S_OK);
  EXPECT_EQ(probe.ReadLine(kLongWait), "locked");
  EXPECT_EQ(probe.Wait(), 0);
}

TEST_F(NamedMutexTest, ThisProcessWaitsWhileAnotherHoldsIt) {
  Probe probe({"hold", "m"});
  ASSERT_EQ(probe.ReadLine(kLongWait), "locked");
  auto mutex = OpenMutex("m");
  // Starts as true, so the false below must have been written by TryLock.
  bool acquired = true;
  EXPECT_EQ(mutex->TryLock(&acquired), S_OK);
  EXPECT_FALSE(acquired);

  std::atomic<bool> got{false};
  std::thread waiter([&] {
    auto theirs = OpenMutex("m");
    EXPECT_EQ(theirs->Lock(), S_OK);
    got = true;
    EXPECT_EQ(theirs->Unlock(), S_OK);
  });
  std::this_thread::sleep_for(kShortWait);
  EXPECT_FALSE(got);
  probe.CloseStdin();  // the probe unlocks and ends
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(probe.Wait(), 0);
}

TEST_F(NamedMutexTest, KilledOwnerReleasesItToAWaiter) {
  Probe probe({"hold", "Rekka_Access_Mutex"});
  ASSERT_EQ(probe.ReadLine(kLongWait), "locked");
  auto mutex = OpenMutex("Rekka_Access_Mutex");
  std::atomic<bool> got{false};
  // The thread ends without unlocking, so the final Unlock from the test's thread must fail as a
  // non-owner's call.
  std::thread waiter([&] {
    EXPECT_EQ(mutex->Lock(), S_OK);
    got = true;
  });
  std::this_thread::sleep_for(kShortWait);
  EXPECT_FALSE(got);
  probe.Kill();
  // Death by signal proves that the probe never reached its own Unlock, so the release came from
  // its end alone.
  EXPECT_EQ(probe.Wait(), -SIGKILL);
  waiter.join();
  EXPECT_TRUE(got);
  // The waiter thread owns it now, not this one.
  EXPECT_EQ(mutex->Unlock(), E_FAIL);
}

TEST_F(NamedMutexTest, StartedProgramsInheritNoLockFile) {
  auto mutex = OpenMutex("m");
  ASSERT_EQ(mutex->Lock(), S_OK);
  // Spawned programs inherit descriptors unless these are marked close-on-exec. The lock is held
  // at this point, so a lock file left inheritable would be counted by the probe.
  Probe probe({"fds", LockFolder().string()});
  EXPECT_EQ(probe.ReadLine(kLongWait), "0");
  EXPECT_EQ(probe.Wait(), 0);
  EXPECT_EQ(mutex->Unlock(), S_OK);
}

TEST_F(NamedMutexTest, ForkedChildOwnsNothingAndCannotReleaseTheParentsLock) {
  auto mutex = OpenMutex("m");
  ASSERT_EQ(mutex->Lock(), S_OK);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Failures travel in the exit code, as assertions recorded in the child's copy of the test
    // program would not reach the parent.
    int failures = 0;
    failures += mutex->Unlock() != E_HANDLE;
    failures += mutex->Lock() != E_HANDLE;
    std::unique_ptr<NamedMutex> own;
    bool acquired = true;
    failures += NamedMutex::Open("m", &own) != S_OK;
    // The parent still holds the mutex, so a fresh handle must open but not acquire.
    failures += own == nullptr || own->TryLock(&acquired) != S_OK || acquired;
    // _exit runs no destructors, so the inherited handle is closed by hand here; the parent then
    // checks that this did not cost it the lock.
    mutex.reset();
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // A separate process has to ask, because this one's own depth would not show that the system
  // lock was lost.
  Probe probe({"try", "m"});
  EXPECT_EQ(probe.ReadLine(kLongWait), "0");  // still held by this process
  EXPECT_EQ(probe.Wait(), 0);
  EXPECT_EQ(mutex->Unlock(), S_OK);
}

TEST_F(NamedMutexTest, NoIncrementIsLostBetweenProcessesAndThreads) {
  constexpr int kTimes = 1000;
  const fs::path counter = runtime_ / "counter";
  std::ofstream(counter) << "0\n";
  const std::string times = std::to_string(kTimes);
  Probe first({"count", "counter", counter.string(), times});
  Probe second({"count", "counter", counter.string(), times});
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      auto mutex = OpenMutex("counter");
      for (int i = 0; i < kTimes; ++i) {
        ASSERT_EQ(mutex->Lock(), S_OK);
        long value = 0;
        std::ifstream(counter) >> value;
        // The temporary stream is flushed and closed at the end of the statement, before Unlock.
        // Were it to live longer, the next owner could read the old number.
        std::ofstream(counter) << value + 1 << "\n";
        ASSERT_EQ(mutex->Unlock(), S_OK);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
  long value = 0;
  std::ifstream(counter) >> value;
  // Two probes and two threads add 1000 each, so 4000; two owners at once could read the same
  // number and lose a step.
  EXPECT_EQ(value, 4 * kTimes);
}

}  // namespace
}  // namespace vantrel::sync
