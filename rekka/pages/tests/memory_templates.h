// Test helpers for the template language: templates and a disc list held
// in memory.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "rekka/pages/cover_files.h"
#include "rekka/pages/memory_disc.h"
#include "rekka/pages/template_expander.h"

namespace rekka::pages::testing {

// Stands in for the folder of template files and for the catalogue behind a page, so templates can
// be expanded without either. A test fills MemoryTemplates through chained Set calls and gives
// MemoryServices its discs at construction; that list then stays the same for each request.
class MemoryTemplates final : public TemplateSource {
 public:
  MemoryTemplates& Set(const std::string& name, std::string text) {
    texts_[name] = std::make_shared<const std::string>(std::move(text));
    return *this;
  }
  // The file name is filled in before the lookup, so a caller has it to show even when the
  // template is missing and the result is false.
  bool Get(std::string_view name, TemplateText* text, std::string* file_name) override {
    *file_name = "/templates/" + std::string(name) + ".tem";
    auto it = texts_.find(std::string(name));
    if (it == texts_.end()) return false;
    *text = it->second;
    return true;
  }

 private:
  std::map<std::string, TemplateText> texts_;
};

class MemoryServices final : public PageServices {
 public:
  explicit MemoryServices(std::vector<ListedDisc> discs = {}) {
    list_ = std::make_shared<const CDiscList>(1, std::move(discs));
  }
  // Cover files written during a test are deleted along with the services object.
  ~MemoryServices() override { covers_.DeleteAll(); }

  SharedDiscList DiscList() override {
    // Counted so that a test can tell how often an expansion asked for the list.
    ++list_requests_;
    return list_;
  }
  std::unique_ptr<DiscFields> FieldsOfListed(const ListedDisc& d) override {
    auto fields = std::make_unique<MemoryDisc>(d.id);
    fields->Put("Artist", std::string(d.artist)).Put("Title", std::string(d.title));
    return fields;
  }
  bool WriteCover(std::string_view bytes, std::string* file_name) override {
    return covers_.Write(bytes, file_name);
  }
  int list_requests() const { return list_requests_; }

 private:
  SharedDiscList list_;
  CoverFiles covers_;
  int list_requests_ = 0;
};

}  // namespace rekka::pages::testing
