#include "rekka/pages/pages_runtime.h"

#include "platform/com/component.h"

namespace rekka::pages {

namespace {

// The library-level object: made when the library loads, gone when it
// unloads (dlclose, or the end of the process).
class RuntimeOwner {
 public:
  RuntimeOwner() : runtime_(new PagesRuntime) {}
  ~RuntimeOwner() {
    // Workers still making pages can only exist when the process ends
    // while a page is loading; they keep using the state, so it is left.
    if (runtime_->Shutdown()) delete runtime_;
  }
  RuntimeOwner(const RuntimeOwner&) = delete;
  RuntimeOwner& operator=(const RuntimeOwner&) = delete;
  PagesRuntime* runtime() const { return runtime_; }

 private:
  PagesRuntime* runtime_;
};

RuntimeOwner owner;

}  // namespace

PagesRuntime& PagesRuntime::Get() { return *owner.runtime(); }

void PagesRuntime::StartWorker(std::function<void()> work) {
  JoinFinished();
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([work = std::move(work), done]() mutable {
    work();
    work = nullptr;  // drops the references it captured
    done->store(true, std::memory_order_release);
  });
  std::lock_guard<std::mutex> lock(workers_mutex_);
  workers_.push_back({std::move(thread), std::move(done)});
}

void PagesRuntime::JoinFinished() {
  std::list<Worker> finished;
  {
    std::lock_guard<std::mutex> lock(workers_mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      auto next = std::next(it);
      if (it->done->load(std::memory_order_acquire)) finished.splice(finished.end(), workers_, it);
      it = next;
    }
  }
  for (Worker& w : finished) w.thread.join();
}

bool PagesRuntime::Shutdown() {
  lists_.Clear();
  templates_.Clear();
  covers_.DeleteAll();
  // With no object of the library alive every worker has given back its
  // page and is only returning: joining is quick. Otherwise the process is
  // ending under a loading page, and waiting could block the exit.
  bool idle = vantrel::com::this_module::ObjectCount() == 0;
  bool all_joined = true;
  std::lock_guard<std::mutex> lock(workers_mutex_);
  for (Worker& w : workers_) {
    if (idle || w.done->load(std::memory_order_acquire)) {
      w.thread.join();
    } else {
      w.thread.detach();
      all_joined = false;
    }
  }
  workers_.clear();
  return all_joined;
}

}  // namespace rekka::pages
