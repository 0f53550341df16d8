#include "tunelib/kit/controls/role_accessible.h"

#include <QWidget>

CRoleAccessible::CRoleAccessible(QWidget* widget, QAccessible::Role role, TextOf text_of)
    : QAccessibleWidget(widget, role), text_of_(text_of) {}

QString CRoleAccessible::text(QAccessible::Text t) const {
  const bool set_on_widget = (t == QAccessible::Name && !widget()->accessibleName().isEmpty()) ||
                             (t == QAccessible::Description && !widget()->accessibleDescription().isEmpty());
  QString own = text_of_ != nullptr && !set_on_widget ? text_of_(widget(), t) : QString();
  return own.isEmpty() ? QAccessibleWidget::text(t) : own;
}
