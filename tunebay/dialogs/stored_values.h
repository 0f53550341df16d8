// Settings as the pages read them: another program may have stored any
// number, and one the page cannot show gives the default rather than the
// nearest end of the range.
#pragma once

#include <QSpinBox>

namespace tunebay::dialogs {

inline int InRangeOr(int stored, int lowest, int highest, int fallback) {
  return stored >= lowest && stored <= highest ? stored : fallback;
}

inline void SetSpinValue(QSpinBox* spin, int stored, int fallback) {
  spin->setValue(InRangeOr(stored, spin->minimum(), spin->maximum(), fallback));
}

}  // namespace tunebay::dialogs
