// The menu shape: the command-table indexes that make up the tray menu, in
// order (setting "MenuShape2", an integer list).
#pragma once

#include <vector>

namespace tunebay {
class CatalogueAccess;
}

namespace tunebay::tray {

inline constexpr int kMaxMenuShape = 256;  // entries read from the setting

const std::vector<int>& DefaultMenuShape();

// A shape of fewer than 3 entries, or one holding an index outside the
// table, is replaced by the default shape.
std::vector<int> RepairMenuShape(std::vector<int> shape);

// The stored shape, repaired.
std::vector<int> ReadMenuShape(CatalogueAccess* catalogue);

}  // namespace tunebay::tray
