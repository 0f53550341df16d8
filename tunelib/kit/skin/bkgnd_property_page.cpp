#include "tunelib/kit/skin/bkgnd_property_page.h"

#include <QPainter>

#include "tunelib/kit/skin/bkgnd_property_sheet.h"

CBkgndPropertyPage::CBkgndPropertyPage(QWidget* parent) : QWidget(parent) {}

CBkgndPropertyPage::CBkgndPropertyPage(const QString& title, QWidget* parent) : QWidget(parent) {
  setWindowTitle(title);
}

CBkgndPropertySheet* CBkgndPropertyPage::Sheet() const {
  for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* sheet = qobject_cast<CBkgndPropertySheet*>(w)) return sheet;
  }
  return nullptr;
}

void CBkgndPropertyPage::SetModified(bool modified) {
  if (modified_ == modified) return;
  modified_ = modified;
  emit ModifiedChanged(modified);
}

bool CBkgndPropertyPage::OnApply() {
  OnOK();
  return true;
}

void CBkgndPropertyPage::paintEvent(QPaintEvent* event) {
  CBkgndPropertySheet* sheet = Sheet();
  if (sheet != nullptr) {
    QPainter painter(this);
    sheet->PaintPageBackground(this, painter, rect());
  }
  QWidget::paintEvent(event);
}
