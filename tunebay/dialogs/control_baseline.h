// What a page's controls showed when the page was filled, so that the page
// writes back only the values the user changed: an untouched page, shown or
// not, writes nothing.
#pragma once

#include <QHash>
#include <QVariant>

class QObject;
class QWidget;

namespace tunebay::dialogs {

class ControlBaseline {
 public:
  // Notes the value of every input control under page.
  void Take(const QWidget* page);
  // Whether control now shows something else than when Take ran; a control
  // Take did not see counts as changed.
  bool Changed(const QObject* control) const;
  bool AnyChanged(std::initializer_list<const QObject*> controls) const;

 private:
  QHash<const QObject*, QVariant> values_;
};

// The value a control shows, invalid for anything that is not an input.
QVariant ControlValue(const QObject* control);

}  // namespace tunebay::dialogs
