#include "rekka/pages/disc_list_cache.h"

namespace rekka::pages {

SharedDiscList DiscListCache::Get(const std::string& path, uint32_t time_stamp,
                                  const std::function<SharedDiscList()>& build, bool* from_cache) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = lists_.find(path);
  if (it != lists_.end() && it->second->time_stamp() == time_stamp) {
    *from_cache = true;
    return it->second;
  }
  *from_cache = false;
  if (it != lists_.end()) lists_.erase(it);
  SharedDiscList made = build();
  if (made) lists_[path] = made;
  return made;
}

void DiscListCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lists_.clear();
}

}  // namespace rekka::pages
