#include "tunebay/tray/menu_shape.h"

#include <algorithm>

#include "tunebay/catalogue_access.h"
#include "tunebay/tray/command_table.h"

namespace tunebay::tray {

const std::vector<int>& DefaultMenuShape() {
  // Submit stays out until the player can send a disc's titles.
  static const std::vector<int> shape = {1, 2, 3,  4,  24, 25, 0, 5, 0,  12, 13, 0, 6,
                                         7, 8, 0,  14, 16, 17, 0, 18, 0, 9,  10, 11};
  return shape;
}

std::vector<int> RepairMenuShape(std::vector<int> shape) {
  const bool outside = std::any_of(shape.begin(), shape.end(),
                                   [](int index) { return index < 0 || index >= kCommandCount; });
  if (shape.size() < 3 || outside) return DefaultMenuShape();
  return shape;
}

std::vector<int> ReadMenuShape(CatalogueAccess* catalogue) {
  std::vector<int> shape(kMaxMenuShape);
  const int count = catalogue->GetIntList("General", "MenuShape2", kMaxMenuShape, shape.data());
  shape.resize(static_cast<size_t>(std::max(count, 0)));
  return RepairMenuShape(std::move(shape));
}

}  // namespace tunebay::tray
