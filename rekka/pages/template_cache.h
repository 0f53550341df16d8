// Where the expander gets template texts. FileTemplates reads
// "<dir><name>.tem" and keeps what it read in the process-wide
// TemplateCache, so that each file is read once while the library is
// loaded (a changed template shows after the library was unloaded).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace rekka::pages {

using TemplateText = std::shared_ptr<const std::string>;

class TemplateSource {
 public:
  virtual ~TemplateSource() = default;
  // The text of template `name` into *text; false when it cannot be read.
  // *file_name receives the full file name either way (for the error text).
  virtual bool Get(std::string_view name, TemplateText* text, std::string* file_name) = 0;
};

// Templates by full file name, up to kCapacity of them (nine are used);
// thread-safe. Texts handed out stay valid after the cache is emptied.
class TemplateCache {
 public:
  static constexpr size_t kCapacity = 16;
  TemplateText Find(const std::string& file_name) const;
  void Add(const std::string& file_name, TemplateText text);
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, TemplateText, std::less<>> texts_;
};

// Template files are at most this large; a larger one counts as unreadable.
inline constexpr size_t kMaxTemplateSize = 4 << 20;

class FileTemplates final : public TemplateSource {
 public:
  // dir ends in a path separator.
  FileTemplates(std::string dir, TemplateCache* cache) : dir_(std::move(dir)), cache_(cache) {}
  bool Get(std::string_view name, TemplateText* text, std::string* file_name) override;

 private:
  std::string dir_;
  TemplateCache* cache_;
};

// The whole file, false when it cannot be opened or read (or is too large).
bool ReadTemplateFile(const std::string& file_name, std::string* text);

}  // namespace rekka::pages
