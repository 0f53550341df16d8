// A disc held in memory, for tests, fuzzing and benchmarks of the template
// language without a catalogue file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/com/variant.h"
#include "platform/text/utf.h"
#include "rekka/pages/disc_fields.h"

namespace rekka::pages {

class MemoryDisc final : public DiscFields {
 public:
  explicit MemoryDisc(uint32_t id) : id_(id) {}

  MemoryDisc& Put(std::string name, std::string text) {
    fields_[std::move(name)] = std::move(text);
    return *this;
  }
  MemoryDisc& Put(std::string name, int32_t value) {
    fields_[std::move(name)] = value;
    return *this;
  }
  void set_cover(std::string bytes) { cover_ = std::move(bytes); }

  uint32_t id() const override { return id_; }
  bool Text(std::string_view name, std::string* out) const override {
    auto it = fields_.find(name);
    if (it == fields_.end()) return false;
    if (const int32_t* v = std::get_if<int32_t>(&it->second)) {
      *out = std::to_string(*v);
    } else {
      *out = std::get<std::string>(it->second);
    }
    return true;
  }
  bool Integer(std::string_view name, int32_t* out) const override {
    auto it = fields_.find(name);
    if (it == fields_.end()) return false;
    if (const int32_t* v = std::get_if<int32_t>(&it->second)) {
      *out = *v;
      return true;
    }
    return SUCCEEDED(vantrel::com::ParseInt32(
        vantrel::text::Utf8ToUtf16(std::get<std::string>(it->second)), out));
  }
  bool HasCover() const override { return !cover_.empty(); }
  bool ReadCover(std::string* bytes) const override {
    *bytes = cover_;
    return !cover_.empty();
  }

 private:
  uint32_t id_;
  std::map<std::string, std::variant<std::string, int32_t>, std::less<>> fields_;
  std::string cover_;
};

}  // namespace rekka::pages
