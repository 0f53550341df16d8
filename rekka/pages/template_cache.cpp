#include "rekka/pages/template_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace rekka::pages {

TemplateText TemplateCache::Find(const std::string& file_name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = texts_.find(file_name);
  return it == texts_.end() ? nullptr : it->second;
}

void TemplateCache::Add(const std::string& file_name, TemplateText text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (texts_.size() < kCapacity || texts_.count(file_name)) texts_[file_name] = std::move(text);
}

void TemplateCache::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.clear();
}

bool ReadTemplateFile(const std::string& file_name, std::string* text) {
  text->clear();
  int fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char buffer[16384];
  while (ok) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text->append(buffer, static_cast<size_t>(n));
    if (text->size() > kMaxTemplateSize) ok = false;
  }
  close(fd);
  if (!ok) text->clear();
  return ok;
}

bool FileTemplates::Get(std::string_view name, TemplateText* text, std::string* file_name) {
  *file_name = dir_;
  file_name->append(name);
  file_name->append(".tem");
  *text = cache_->Find(*file_name);
  if (*text) return true;
  auto read = std::make_shared<std::string>();
  if (!ReadTemplateFile(*file_name, read.get())) return false;
  *text = read;
  cache_->Add(*file_name, read);
  return true;
}

}  // namespace rekka::pages
