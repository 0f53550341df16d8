// The threads CDDB work runs on when its caller may not wait for it: a
// lookup cancelled while its server or a name lookup still hangs goes on
// alone. When the program ends it waits a moment for them, so that none is
// still running while the process is torn down.
#pragma once

#include <chrono>
#include <functional>

namespace vantrel::cddb {

// Runs `work` on a thread of its own, left to end by itself.
void StartLookupThread(std::function<void()> work);

// Waits until every such thread has ended, at most `limit`; true when all
// have. Those still running after it are left alone.
bool WaitForLookupThreads(std::chrono::milliseconds limit);

}  // namespace vantrel::cddb
