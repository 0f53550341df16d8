#include "tuneport/cddb_last_category.h"

#include "platform/registry/registry.h"

namespace tuneport {

namespace {

constexpr char kKey[] = "Software\\Vantrel\\Rekka\\CDDB Import";
constexpr char kValue[] = "Category";

}  // namespace

std::string LastCddbCategory() {
  std::string category;
  if (FAILED(vantrel::registry::GetString(vantrel::registry::Hive::CurrentUser, kKey, kValue,
                                          &category))) {
    category.clear();
  }
  return category;
}

void KeepCddbCategory(std::string_view category) {
  if (category.empty()) return;
  // Not kept is no reason to stop the import: the user is asked again.
  vantrel::registry::SetString(vantrel::registry::Hive::CurrentUser, kKey, kValue, category);
}

}  // namespace tuneport
