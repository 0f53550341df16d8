// The current disc as the tags of a page read it: a record opened through
// ICatalogueRecord for disc and track pages, or a disc of the sorted list
// (only "Artist" and "Title" loaded) on letter pages. Names are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rekka::pages {

class DiscFields {
 public:
  virtual ~DiscFields() = default;

  virtual uint32_t id() const = 0;
  // The field as text (an integer in decimal); false when it is missing.
  virtual bool Text(std::string_view name, std::string* out) const = 0;
  // The field as a 32-bit integer (a text by the usual conversion); false
  // when it is missing or the text is no number.
  virtual bool Integer(std::string_view name, int32_t* out) const = 0;
  // Whether the disc has a "cover" attachment of at least one byte.
  virtual bool HasCover() const = 0;
  // The whole "cover" attachment; false when it cannot be read.
  virtual bool ReadCover(std::string* bytes) const = 0;

  // With the defaults of the pages.
  std::string TextOr(std::string_view name, std::string_view fallback) const {
    std::string out;
    if (!Text(name, &out)) out = fallback;
    return out;
  }
  // Likewise, an empty text also taking the fallback: fields that older
  // sheets stored empty when the user left them blank.
  std::string FilledOr(std::string_view name, std::string_view fallback) const {
    std::string out;
    if (!Text(name, &out) || out.empty()) out = fallback;
    return out;
  }
  int32_t IntegerOr(std::string_view name, int32_t fallback) const {
    int32_t out;
    return Integer(name, &out) ? out : fallback;
  }
};

}  // namespace rekka::pages
