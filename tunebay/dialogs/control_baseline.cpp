#include "tunebay/dialogs/control_baseline.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QVariantList>

namespace tunebay::dialogs {

QVariant ControlValue(const QObject* control) {
  if (const auto* b = qobject_cast<const QAbstractButton*>(control)) {
    return b->isCheckable() ? QVariant(b->isChecked()) : QVariant();
  }
  if (const auto* e = qobject_cast<const QLineEdit*>(control)) return e->text();
  if (const auto* s = qobject_cast<const QSpinBox*>(control)) return s->value();
  if (const auto* s = qobject_cast<const QAbstractSlider*>(control)) return s->value();
  // A combo's entry by its text and data: a refilled list that still shows
  // the same entry is no change.
  if (const auto* c = qobject_cast<const QComboBox*>(control)) return QVariantList{c->currentText(), c->currentData()};
  return {};
}

void ControlBaseline::Take(const QWidget* page) {
  values_.clear();
  for (const QObject* child : page->findChildren<QObject*>()) {
    // An editable combo's own line edit follows the combo.
    if (qobject_cast<const QLineEdit*>(child) && qobject_cast<const QComboBox*>(child->parent())) continue;
    QVariant value = ControlValue(child);
    if (value.isValid()) values_.insert(child, std::move(value));
  }
}

bool ControlBaseline::Changed(const QObject* control) const {
  const auto at = values_.constFind(control);
  return at == values_.constEnd() || *at != ControlValue(control);
}

bool ControlBaseline::AnyChanged(std::initializer_list<const QObject*> controls) const {
  for (const QObject* control : controls) {
    if (Changed(control)) return true;
  }
  return false;
}

}  // namespace tunebay::dialogs
