#include "tunelib/kit/skin/bkgnd_property_page.h"

#include <QPainter>

#include "tunelib/kit/controls/role_accessible.h"
#include "tunelib/kit/skin/bkgnd_property_sheet.h"

namespace {

// A page is a pane named by its title, as its tab shows.
QString PageText(const QWidget* page, QAccessible::Text t) {
  return t == QAccessible::Name ? page->windowTitle() : QString();
}

QAccessibleInterface* PageFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("CBkgndPropertyPage")) return nullptr;
  return new CRoleAccessible(static_cast<QWidget*>(object), QAccessible::Pane, PageText);
}

}  // namespace

CBkgndPropertyPage::CBkgndPropertyPage(QWidget* parent) : QWidget(parent) {
  static const bool installed = (QAccessible::installFactory(PageFactory), true);
  (void)installed;
}

CBkgndPropertyPage::CBkgndPropertyPage(const QString& title, QWidget* parent) : CBkgndPropertyPage(parent) {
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
