// What assistive technology sees of a CHyperLink: a link named by its text,
// described by its address, visited once opened, with a Press action that
// opens it as a click does.
#pragma once

#include <QAccessibleWidget>

class CHyperLink;

class CHyperLinkAccessible : public QAccessibleWidget {
 public:
  explicit CHyperLinkAccessible(CHyperLink* link);

  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
  QStringList actionNames() const override;
  QStringList keyBindingsForAction(const QString& action) const override;
  // Press opens the address after the caller has its answer: a failure's
  // message box must not keep a screen reader waiting.
  void doAction(const QString& action) override;

 private:
  CHyperLink* link() const;
};

// Makes Qt ask for CHyperLinkAccessible; once per process, by the control.
void InstallHyperLinkAccessible();
