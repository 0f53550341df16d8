// A custom-painted widget as assistive technology sees it: a fixed role, and
// texts its control gives (a name or description set on the widget wins).
// Qt's default for a plain widget is an unnamed "filler". Each control
// installs a factory that makes one of these for its class name.
#pragma once

#include <QAccessibleWidget>

class CRoleAccessible : public QAccessibleWidget {
 public:
  // The control's own text of a kind; empty for Qt's default.
  using TextOf = QString (*)(const QWidget* widget, QAccessible::Text t);

  CRoleAccessible(QWidget* widget, QAccessible::Role role, TextOf text_of = nullptr);
  QString text(QAccessible::Text t) const override;

 private:
  TextOf text_of_;
};
