// A mutex shared by name between every thread and every process of the
// user's session. All handles of one name, in any process, refer to the same
// mutex. Ownership belongs to the thread that locks it and is recursive: that
// thread may lock it again through any handle of the name, and the mutex is
// free again after as many Unlock calls as Lock calls. Other threads and
// other processes wait. The kernel releases the mutex when the owning process
// ends, however it ends.
//
// Handles are not inherited by programs the process starts. A process made by
// fork() without exec starts with no ownership; handles it inherited answer
// E_HANDLE, and it opens its own.
#pragma once

#include <memory>
#include <string_view>

#include "platform/com/hresult.h"
#include "platform/sync/export.h"

namespace vantrel::sync {

namespace detail {
struct MutexState;
}

class VANTREL_SYNC_EXPORT NamedMutex {
 public:
  // Opens the mutex `name`, creating it if absent, and stores a new handle in
  // *out. Any non-empty name is accepted (it is escaped into a file name):
  // E_INVALIDARG for an empty or overlong name, E_POINTER for a null `out`,
  // E_ACCESSDENIED when the folder for the lock files is not safely the
  // user's own, E_FAIL for other system errors.
  static HRESULT Open(std::string_view name, std::unique_ptr<NamedMutex>* out);

  // Closing a handle does not release ownership; closing the last handle of
  // a name in this process does.
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Waits without limit until the calling thread owns the mutex. S_OK, or
  // E_FAIL when the system lock fails.
  HRESULT Lock();

  // Takes the mutex only if that needs no waiting: *acquired tells whether
  // the calling thread owns it now. S_OK either way.
  HRESULT TryLock(bool* acquired);

  // Gives up one level of ownership. E_FAIL when the calling thread does not
  // own the mutex.
  HRESULT Unlock();

  // The calling thread's Lock calls not yet matched by Unlock (0 when it
  // does not own the mutex).
  unsigned Depth() const;

 private:
  explicit NamedMutex(std::shared_ptr<detail::MutexState> state);
  std::shared_ptr<detail::MutexState> state_;
};

}  // namespace vantrel::sync
