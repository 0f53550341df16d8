// The page server's process-wide state: the template cache, the disc list
// cache, the cover files, and the worker threads of list pages. It lives as
// long as the library is loaded; when the library unloads (or the process
// ends) the caches are emptied, the cover files deleted, and the worker
// threads, all of which have finished their pages by then, are joined.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "rekka/pages/cover_files.h"
#include "rekka/pages/disc_list_cache.h"
#include "rekka/pages/template_cache.h"

namespace rekka::pages {

class PagesRuntime {
 public:
  // The library's one instance.
  static PagesRuntime& Get();

  TemplateCache& templates() { return templates_; }
  DiscListCache& lists() { return lists_; }
  CoverFiles& covers() { return covers_; }

  // Runs `work` on a new thread. The caller keeps whatever `work` needs
  // (the library included) alive through the references it captures.
  void StartWorker(std::function<void()> work);

  // Empties the caches and deletes the cover files. Joins the workers and
  // returns true when none is still busy with a page; otherwise lets them
  // run on (the process is ending) and returns false: the state must then
  // stay in memory for them.
  bool Shutdown();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void JoinFinished();

  TemplateCache templates_;
  DiscListCache lists_;
  CoverFiles covers_;
  std::mutex workers_mutex_;
  std::list<Worker> workers_;
};

}  // namespace rekka::pages
