// The sorted disc lists of the catalogues a process shows, by catalogue
// path. One mutex guards look-up, build and store, so two pages of one
// catalogue never read it twice. Lists are shared: a page keeps the list it
// got for as long as it needs it, even when another page replaces it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "rekka/pages/disc_list.h"

namespace rekka::pages {

using SharedDiscList = std::shared_ptr<const CDiscList>;

class DiscListCache {
 public:
  // The cached list of `path` when its time stamp is `time_stamp`;
  // otherwise the result of build() (stored when not null). *from_cache
  // tells which.
  SharedDiscList Get(const std::string& path, uint32_t time_stamp,
                     const std::function<SharedDiscList()>& build, bool* from_cache);
  void Clear();

 private:
  std::mutex mutex_;
  std::map<std::string, SharedDiscList> lists_;
};

}  // namespace rekka::pages
