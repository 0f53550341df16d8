// DiscFields over a record object (disc and track pages).
#pragma once

#include "include/catalogue.h"
#include "rekka/pages/disc_fields.h"

namespace rekka::pages {

class RecordFields final : public DiscFields {
 public:
  // The record stays owned by the caller and must outlive this object.
  RecordFields(ICatalogueRecord* record, uint32_t id) : record_(record), id_(id) {}

  uint32_t id() const override { return id_; }
  bool Text(std::string_view name, std::string* out) const override;
  bool Integer(std::string_view name, int32_t* out) const override;
  bool HasCover() const override;
  bool ReadCover(std::string* bytes) const override;

 private:
  ICatalogueRecord* record_;
  uint32_t id_;
};

}  // namespace rekka::pages
