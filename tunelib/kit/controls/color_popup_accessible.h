// What assistive technology sees of a CColorPopup: a dialog "Colors" whose
// children are buttons, one for each cell (the grey row first, then the
// grid row by row), named by their colour, then "More..." and "Default".
// The cell of the current colour is checked, the hovered one has the focus,
// and each button's Press action does what a click on it does. Qt leaves
// pop-up windows out of the application's children: a screen reader meets
// the pop-up as the window that takes the focus.
#pragma once

#include <QAccessibleWidget>
#include <vector>

class CColorPopup;

class CColorPopupAccessible : public QAccessibleWidget {
 public:
  explicit CColorPopupAccessible(CColorPopup* popup);
  ~CColorPopupAccessible() override;

  QString text(QAccessible::Text t) const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

 private:
  CColorPopup* popup() const;

  // The children's ids in Qt's cache, made on first use; 0 not made yet.
  mutable std::vector<QAccessible::Id> children_;
};

// Makes Qt ask for CColorPopupAccessible; once per process, by the pop-up.
void InstallColorPopupAccessible();
