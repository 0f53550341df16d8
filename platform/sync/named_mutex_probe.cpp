// A second process for the named-mutex tests. Answers on stdout, one line per
// step:
//   hold NAME            lock, print "locked", wait for stdin to close, unlock
//   lock NAME            lock (waiting), print "locked", unlock
//   try NAME             print "1" when the mutex was free, else "0"
//   count NAME FILE N    N times under the lock: read the number in FILE,
//                        write it back plus one
//   fds FOLDER           print how many open files lie in FOLDER
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/sync/named_mutex.h"

using vantrel::sync::NamedMutex;

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

std::unique_ptr<NamedMutex> OpenOrDie(const char* name) {
  std::unique_ptr<NamedMutex> mutex;
  if (FAILED(NamedMutex::Open(name, &mutex))) std::exit(2);
  return mutex;
}

int Count(NamedMutex* mutex, const char* file, int times) {
  for (int i = 0; i < times; ++i) {
    if (FAILED(mutex->Lock())) return 3;
    FILE* f = std::fopen(file, "r+");
    if (f == nullptr) return 4;
    long value = 0;
    if (std::fscanf(f, "%ld", &value) != 1) value = 0;
    std::rewind(f);
    std::fprintf(f, "%ld\n", value + 1);
    std::fclose(f);
    if (FAILED(mutex->Unlock())) return 5;
  }
  return 0;
}

int CountOpenFilesIn(const std::string& folder) {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (dirent* entry = readdir(dir)) {
    char target[4096];
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    if (std::strncmp(target, folder.c_str(), folder.size()) == 0) ++count;
  }
  closedir(dir);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const std::string command = argv[1];
  if (command == "fds") {
    std::printf("%d\n", CountOpenFilesIn(argv[2]));
    return 0;
  }
  auto mutex = OpenOrDie(argv[2]);
  if (command == "hold" || command == "lock") {
    if (FAILED(mutex->Lock())) return 3;
    Say("locked");
    if (command == "hold") {
      char buf[64];
      while (read(STDIN_FILENO, buf, sizeof buf) > 0) {
      }
    }
    return FAILED(mutex->Unlock()) ? 5 : 0;
  }
  if (command == "try") {
    bool acquired = false;
    if (FAILED(mutex->TryLock(&acquired))) return 3;
    Say(acquired ? "1" : "0");
    return 0;
  }
  if (command == "count" && argc == 5) return Count(mutex.get(), argv[3], std::atoi(argv[4]));
  return 1;
}
