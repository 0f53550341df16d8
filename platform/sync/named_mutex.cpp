// Realisation: one lock file per name in the user's private folder, held with
// flock(LOCK_EX) while some thread of this process owns the mutex. flock
// belongs to the open file, so within a process all handles of a name must
// share one open file: a process-wide table maps each lock file to one
// MutexState, which keeps the owning thread and the recursion depth.

#include "platform/sync/named_mutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sync/lock_folder.h"

namespace vantrel::sync {
namespace detail {

struct MutexState {
  explicit MutexState(int file) : fd(file) {}
  ~MutexState() {
    if (!inherited.load()) ::close(fd);
  }
  MutexState(const MutexState&) = delete;
  MutexState& operator=(const MutexState&) = delete;

  int fd;
  // Set in the child of a fork: the open file is the parent's, and so is the
  // ownership recorded here.
  std::atomic<bool> inherited{false};

  std::mutex mutex;
  std::condition_variable released;
  std::thread::id owner;  // also set while the owner waits for the file lock
  unsigned depth = 0;
};

}  // namespace detail

namespace {

using detail::MutexState;

class StateTable {
 public:
  static StateTable& Instance() {
    static StateTable* table = new StateTable;  // outlives every handle
    return *table;
  }

  HRESULT Find(const std::string& path, std::shared_ptr<MutexState>* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = states_.begin(); it != states_.end();) {
      it = it->second.expired() ? states_.erase(it) : std::next(it);
    }
    if (auto existing = states_[path].lock()) {
      *out = std::move(existing);
      return S_OK;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno == EACCES || errno == ELOOP ? E_ACCESSDENIED : E_FAIL;
    auto state = std::make_shared<MutexState>(fd);
    states_[path] = state;
    *out = std::move(state);
    return S_OK;
  }

 private:
  StateTable() { ::pthread_atfork(&LockTable, &UnlockTable, &ForgetInChild); }

  static void LockTable() { Instance().mutex_.lock(); }
  static void UnlockTable() { Instance().mutex_.unlock(); }

  // The child of a fork shares the parent's open lock files: closing them
  // here keeps a long-lived child from holding a lock its parent took, and a
  // fresh table makes the child open its own.
  static void ForgetInChild() {
    StateTable& table = Instance();
    for (auto& [path, weak] : table.states_) {
      if (auto state = weak.lock()) {
        state->inherited.store(true);
        ::close(state->fd);
      }
    }
    table.states_.clear();
    table.mutex_.unlock();
  }

  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<MutexState>> states_;
};

int FlockRetrying(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

}  // namespace

HRESULT NamedMutex::Open(std::string_view name, std::unique_ptr<NamedMutex>* out) {
  if (out == nullptr) return E_POINTER;
  std::string file;
  HRESULT hr = detail::LockFileName(name, &file);
  if (FAILED(hr)) return hr;
  std::string folder;
  hr = detail::PrivateLockFolder(&folder);
  if (FAILED(hr)) return hr;
  std::shared_ptr<MutexState> state;
  hr = StateTable::Instance().Find(folder + "/" + file, &state);
  if (FAILED(hr)) return hr;
  out->reset(new NamedMutex(std::move(state)));
  return S_OK;
}

NamedMutex::NamedMutex(std::shared_ptr<detail::MutexState> state) : state_(std::move(state)) {}

NamedMutex::~NamedMutex() = default;

HRESULT NamedMutex::Lock() {
  MutexState& s = *state_;
  if (s.inherited.load()) return E_HANDLE;
  const auto me = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (s.owner == me) {
    ++s.depth;
    return S_OK;
  }
  s.released.wait(lock, [&] { return s.owner == std::thread::id(); });
  s.owner = me;  // claimed within the process; now wait for other processes
  lock.unlock();
  const int rc = FlockRetrying(s.fd, LOCK_EX);
  lock.lock();
  if (rc != 0) {
    s.owner = std::thread::id();
    s.released.notify_all();
    return E_FAIL;
  }
  s.depth = 1;
  return S_OK;
}

HRESULT NamedMutex::TryLock(bool* acquired) {
  if (acquired == nullptr) return E_POINTER;
  *acquired = false;
  MutexState& s = *state_;
  if (s.inherited.load()) return E_HANDLE;
  const auto me = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.owner == me) {
    ++s.depth;
    *acquired = true;
    return S_OK;
  }
  if (s.owner != std::thread::id()) return S_OK;
  if (FlockRetrying(s.fd, LOCK_EX | LOCK_NB) != 0) {
    return errno == EWOULDBLOCK ? S_OK : E_FAIL;
  }
  s.owner = me;
  s.depth = 1;
  *acquired = true;
  return S_OK;
}

HRESULT NamedMutex::Unlock() {
  MutexState& s = *state_;
  if (s.inherited.load()) return E_HANDLE;
  std::lock_guard<std::mutex> lock(s.mutex);
  // depth 0 with an owner: that thread is still waiting for the file lock.
  if (s.owner != std::this_thread::get_id() || s.depth == 0) return E_FAIL;
  if (--s.depth > 0) return S_OK;
  FlockRetrying(s.fd, LOCK_UN);
  s.owner = std::thread::id();
  s.released.notify_all();
  return S_OK;
}

unsigned NamedMutex::Depth() const {
  MutexState& s = *state_;
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.owner == std::this_thread::get_id() ? s.depth : 0;
}

}  // namespace vantrel::sync
