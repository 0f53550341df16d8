#include "platform/registry/hive_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/debug/debug_output.h"
#include "platform/registry/hive_codec.h"

namespace vantrel::registry::internal {

namespace {

// A file descriptor that closes itself.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~Fd() { Reset(-1); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Hives hold the user's e-mail address and proxy: owner only, like the
// folder.
constexpr mode_t kFileMode = 0600;

HRESULT ErrnoResult(int error, HRESULT fallback) {
  switch (error) {
    case EACCES:
    case EPERM: return STG_E_ACCESSDENIED;
    case ENOSPC:
    case EDQUOT: return STG_E_MEDIUMFULL;
    case EROFS: return STG_E_DISKISWRITEPROTECTED;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    case ENOMEM: return E_OUTOFMEMORY;
    default: return fallback;
  }
}

// What identifies one version of a hive file. The cache keeps the file it
// read open, so its inode number cannot be reused by a newer file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  int64_t mtime_ns = 0;

  static FileIdentity Of(const struct stat& st) {
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    return id;
  }
  bool operator==(const FileIdentity&) const = default;
};

struct HiveCache {
  std::mutex mutex;
  std::string path;
  FileIdentity identity;
  Fd file;
  std::shared_ptr<const KeyNode> tree;
};

HiveCache& CacheOf(Hive hive) {
  static HiveCache* caches = new HiveCache[3];  // one per hive for the process's life
  return caches[static_cast<int>(hive)];
}

std::string_view FileNameOf(Hive hive) {
  switch (hive) {
    case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT.hive";
    case Hive::CurrentUser: return "HKEY_CURRENT_USER.hive";
    case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE.hive";
  }
  return "unknown.hive";
}

HRESULT ReadAll(int fd, off_t size_hint, std::string* out) {
  out->clear();
  if (size_hint > 0) out->reserve(static_cast<size_t>(size_hint));
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoResult(errno, STG_E_READFAULT);
    }
    if (n == 0) return S_OK;
    out->append(buffer, static_cast<size_t>(n));
  }
}

HRESULT WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrnoResult(errno, STG_E_WRITEFAULT);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return S_OK;
}

// Reads and parses the open file. A damaged file gives what still parses
// and, in *damage, which lines are not ("" for a whole file).
HRESULT LoadFile(int fd, off_t size, std::unique_ptr<KeyNode>* tree, std::string* damage) {
  std::string text;
  HRESULT hr = ReadAll(fd, size, &text);
  if (FAILED(hr)) return hr;
  *tree = std::make_unique<KeyNode>();
  damage->clear();
  if (FAILED(DecodeHive(text, tree->get(), damage)) && damage->empty()) *damage = "malformed";
  return S_OK;
}

// Tells the user (standard error) and the debug output about a damaged hive
// file, once for each time it is read or moved aside.
void ReportDamage(const std::string& path, const std::string& damage, const std::string& moved_to) {
  std::string text = "vantrel: the registry file " + path + " is damaged (" + damage + "); ";
  text += moved_to.empty()
              ? "what still reads is used, and the next change keeps the original beside it\n"
              : "what still read is kept, and the original is now " + moved_to + "\n";
  std::fputs(text.c_str(), stderr);
  vantrel::debug::Output(text);
}

HRESULT MakeFolders(const std::string& dir) {
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    partial = dir.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return ErrnoResult(errno, STG_E_PATHNOTFOUND);
    }
  }
  return S_OK;
}

// "<path>.damaged-20240131T235959Z", with "-N" added when that exists.
HRESULT MoveAside(const std::string& path, std::string* moved_to) {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  std::string base = path + ".damaged-" + stamp;
  std::string target = base;
  struct stat st;
  for (int n = 1; lstat(target.c_str(), &st) == 0; ++n) target = base + "-" + std::to_string(n);
  if (rename(path.c_str(), target.c_str()) != 0) return ErrnoResult(errno, STG_E_WRITEFAULT);
  *moved_to = std::move(target);
  return S_OK;
}

// Holds an exclusive flock on the hive's lock file until destroyed.
class WriterLock {
 public:
  HRESULT Acquire(const std::string& path) {
    fd_.Reset(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode));
    if (!fd_.Valid()) return ErrnoResult(errno, STG_E_ACCESSDENIED);
    while (flock(fd_.Get(), LOCK_EX) != 0) {
      if (errno != EINTR) return ErrnoResult(errno, STG_E_LOCKVIOLATION);
    }
    return S_OK;
  }
  // Closing the descriptor releases the lock.

 private:
  Fd fd_;
};

HRESULT ReplaceFile(const std::string& dir, const std::string& path, const std::string& text,
                    Fd* written, struct stat* st) {
  std::string temp = path + ".tmp";
  Fd fd(open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode));
  if (!fd.Valid()) return ErrnoResult(errno, STG_E_WRITEFAULT);
  // A temporary left by a crash keeps its old mode through O_CREAT.
  HRESULT hr = fchmod(fd.Get(), kFileMode) == 0 ? S_OK : ErrnoResult(errno, STG_E_WRITEFAULT);
  if (SUCCEEDED(hr)) hr = WriteAll(fd.Get(), text);
  if (SUCCEEDED(hr) && fsync(fd.Get()) != 0) hr = ErrnoResult(errno, STG_E_WRITEFAULT);
  if (SUCCEEDED(hr) && fstat(fd.Get(), st) != 0) hr = ErrnoResult(errno, STG_E_WRITEFAULT);
  if (SUCCEEDED(hr) && rename(temp.c_str(), path.c_str()) != 0) {
    hr = ErrnoResult(errno, STG_E_WRITEFAULT);
  }
  if (FAILED(hr)) {
    unlink(temp.c_str());
    return hr;
  }
  Fd folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Valid()) fsync(folder.Get());
  *written = std::move(fd);
  return S_OK;
}

}  // namespace

HRESULT ReadHive(Hive hive, std::shared_ptr<const KeyNode>* tree) {
  std::string path = ConfigDir() + "/" + std::string(FileNameOf(hive));
  HiveCache& cache = CacheOf(hive);
  std::lock_guard lock(cache.mutex);
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    if (errno != ENOENT && errno != ENOTDIR) return ErrnoResult(errno, STG_E_READFAULT);
    cache.path.clear();
    cache.file.Reset(-1);
    cache.tree = std::make_shared<const KeyNode>();
    *tree = cache.tree;
    return S_OK;
  }
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) return ErrnoResult(errno, STG_E_READFAULT);
  FileIdentity identity = FileIdentity::Of(st);
  if (cache.tree && cache.file.Valid() && cache.path == path && cache.identity == identity) {
    *tree = cache.tree;
    return S_OK;
  }
  std::unique_ptr<KeyNode> loaded;
  std::string damage;
  HRESULT hr = LoadFile(fd.Get(), st.st_size, &loaded, &damage);
  if (FAILED(hr)) return hr;
  if (!damage.empty()) ReportDamage(path, damage, "");
  cache.path = path;
  cache.identity = identity;
  cache.file = std::move(fd);
  cache.tree = std::move(loaded);
  *tree = cache.tree;
  return S_OK;
}

HRESULT CheckHive(Hive hive, std::string* damage) {
  damage->clear();
  const std::string path = ConfigDir() + "/" + std::string(FileNameOf(hive));
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) return errno == ENOENT ? S_OK : ErrnoResult(errno, STG_E_READFAULT);
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) return ErrnoResult(errno, STG_E_READFAULT);
  std::unique_ptr<KeyNode> tree;
  HRESULT hr = LoadFile(fd.Get(), st.st_size, &tree, damage);
  if (FAILED(hr)) return hr;
  return damage->empty() ? S_OK : S_FALSE;
}

HRESULT WriteHive(Hive hive, const HiveChange& change) {
  const std::string dir = ConfigDir();
  const std::string path = dir + "/" + std::string(FileNameOf(hive));
  HiveCache& cache = CacheOf(hive);
  std::lock_guard lock(cache.mutex);
  HRESULT hr = MakeFolders(dir);
  if (FAILED(hr)) return hr;
  WriterLock writer;
  hr = writer.Acquire(path + ".lock");
  if (FAILED(hr)) return hr;

  // The file as it is now, with every other writer held off.
  auto tree = std::make_unique<KeyNode>();
  Fd current(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (current.Valid()) {
    struct stat st;
    if (fstat(current.Get(), &st) != 0) return ErrnoResult(errno, STG_E_READFAULT);
    std::string damage;
    hr = LoadFile(current.Get(), st.st_size, &tree, &damage);
    if (FAILED(hr)) return hr;
    // Earlier releases left hives readable to all; tightened now, best
    // effort (the replacement below is owner-only anyway).
    if ((st.st_mode & 0077) != 0) fchmod(current.Get(), kFileMode);
    // The damaged file is kept aside; the new one holds what still read.
    if (!damage.empty()) {
      std::string moved_to;
      hr = MoveAside(path, &moved_to);
      if (FAILED(hr)) return hr;
      ReportDamage(path, damage, moved_to);
    }
  } else if (errno != ENOENT) {
    return ErrnoResult(errno, STG_E_READFAULT);
  }

  bool modified = false;
  hr = change(tree.get(), &modified);
  if (FAILED(hr) || !modified) return hr;

  Fd written;
  struct stat st;
  hr = ReplaceFile(dir, path, EncodeHive(*tree), &written, &st);
  if (FAILED(hr)) return hr;
  cache.path = path;
  cache.identity = FileIdentity::Of(st);
  cache.file = std::move(written);
  cache.tree = std::move(tree);
  return S_OK;
}

}  // namespace vantrel::registry::internal
