// CBkgndPropertySheet: a tabbed sheet of CBkgndPropertyPage pages with OK,
// Cancel and (unless left out) Apply. With skins on, the skin is tiled over
// the sheet and continues across every page.
//
// OK asks the shown page whether it may be left, then calls OnOK of every
// page; Cancel calls OnCancel of every page; Apply calls OnApply of the
// changed pages and is enabled only while a page is changed.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QList>

#include "tunelib/kit/skin/skin_holder.h"

class CBkgndPropertyPage;
class QTabWidget;

class CBkgndPropertySheet : public QDialog {
  Q_OBJECT

 public:
  explicit CBkgndPropertySheet(const QString& caption, QWidget* parent = nullptr, int select_page = 0);

  // The sheet takes ownership of the page; its tab shows the page's title.
  void AddPage(CBkgndPropertyPage* page);
  int GetPageCount() const;
  CBkgndPropertyPage* GetPage(int index) const;
  int GetActiveIndex() const;
  bool SetActivePage(int index);
  QTabWidget* GetTabControl() const { return tabs_; }
  QDialogButtonBox* GetButtons() const { return buttons_; }
  // Leaves the Apply button out (or brings it back).
  void ShowApplyButton(bool show);

  // Tiles the skin over rect of page so that it continues the sheet's
  // pattern; false when there is no skin to paint.
  bool PaintPageBackground(QWidget* page, QPainter& painter, const QRect& rect);

  bool IsSkinned() const { return skin_.enabled(); }

  void accept() override;
  void reject() override;
  int exec() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Apply();
  void OnTabChanged(int index);
  void UpdateApplyButton();

  SkinHolder skin_;
  QTabWidget* tabs_;
  QDialogButtonBox* buttons_;
  QList<CBkgndPropertyPage*> pages_;
  int select_page_;
  int shown_ = -1;
  bool switching_ = false;
};
