#include "tunelib/kit/skin/bkgnd_property_sheet.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "tunelib/kit/skin/bkgnd_property_page.h"
#include "tunelib/kit/skin/skin_bitmap.h"
#include "tunelib/kit/skin/skin_settings.h"

CBkgndPropertySheet::CBkgndPropertySheet(const QString& caption, QWidget* parent, int select_page)
    : QDialog(parent),
      tabs_(new QTabWidget(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this)),
      select_page_(select_page) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8 + kCaptionBand, 8, 8);
  layout->addWidget(tabs_);
  layout->addWidget(buttons_);
  // Every tab title in full, in as many rows as it takes is not something
  // the tab bar does; it shows all titles unshortened with scroll buttons.
  tabs_->setElideMode(Qt::ElideNone);
  tabs_->tabBar()->setExpanding(false);
  tabs_->setFocusPolicy(Qt::TabFocus);
  connect(tabs_, &QTabWidget::currentChanged, this, &CBkgndPropertySheet::OnTabChanged);
  connect(buttons_, &QDialogButtonBox::accepted, this, &CBkgndPropertySheet::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &CBkgndPropertySheet::reject);
  connect(buttons_->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &CBkgndPropertySheet::Apply);
  UpdateApplyButton();
}

void CBkgndPropertySheet::AddPage(CBkgndPropertyPage* page) {
  pages_.append(page);
  connect(page, &CBkgndPropertyPage::ModifiedChanged, this, &CBkgndPropertySheet::UpdateApplyButton);
  switching_ = true;
  tabs_->addTab(page, page->windowTitle());
  switching_ = false;
  if (shown_ < 0) shown_ = tabs_->currentIndex();
}

int CBkgndPropertySheet::GetPageCount() const { return static_cast<int>(pages_.size()); }

CBkgndPropertyPage* CBkgndPropertySheet::GetPage(int index) const {
  return index >= 0 && index < pages_.size() ? pages_[index] : nullptr;
}

int CBkgndPropertySheet::GetActiveIndex() const { return tabs_->currentIndex(); }

bool CBkgndPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= pages_.size()) return false;
  tabs_->setCurrentIndex(index);
  return tabs_->currentIndex() == index;
}

void CBkgndPropertySheet::ShowApplyButton(bool show) { buttons_->button(QDialogButtonBox::Apply)->setVisible(show); }

void CBkgndPropertySheet::OnTabChanged(int index) {
  if (switching_) return;
  // The page being left may refuse: go back to it.
  if (shown_ >= 0 && shown_ < pages_.size() && shown_ != index && !pages_[shown_]->OnKillActive()) {
    switching_ = true;
    tabs_->setCurrentIndex(shown_);
    switching_ = false;
    return;
  }
  shown_ = index;
  if (CBkgndPropertyPage* page = GetPage(index)) page->OnSetActive();
}

int CBkgndPropertySheet::exec() {
  switching_ = true;
  if (select_page_ >= 0 && select_page_ < pages_.size()) tabs_->setCurrentIndex(select_page_);
  switching_ = false;
  shown_ = tabs_->currentIndex();
  if (CBkgndPropertyPage* page = GetPage(shown_)) page->OnSetActive();
  return QDialog::exec();
}

void CBkgndPropertySheet::accept() {
  if (CBkgndPropertyPage* page = GetPage(tabs_->currentIndex()); page != nullptr && !page->OnKillActive()) return;
  for (CBkgndPropertyPage* page : pages_) {
    page->OnOK();
    page->SetModified(false);
  }
  QDialog::accept();
}

void CBkgndPropertySheet::reject() {
  for (CBkgndPropertyPage* page : pages_) page->OnCancel();
  QDialog::reject();
}

void CBkgndPropertySheet::Apply() {
  if (CBkgndPropertyPage* page = GetPage(tabs_->currentIndex()); page != nullptr && !page->OnKillActive()) return;
  for (CBkgndPropertyPage* page : pages_) {
    if (page->IsModified() && page->OnApply()) page->SetModified(false);
  }
}

void CBkgndPropertySheet::UpdateApplyButton() {
  bool any = false;
  for (CBkgndPropertyPage* page : pages_) any = any || page->IsModified();
  buttons_->button(QDialogButtonBox::Apply)->setEnabled(any);
}

bool CBkgndPropertySheet::PaintPageBackground(QWidget* page, QPainter& painter, const QRect& rect) {
  if (!skin_.enabled()) return false;
  const QImage& skin = skin_.Skin(*this);
  if (skin.isNull()) return false;
  TileSkin(painter, skin, rect, page->mapTo(this, QPoint(0, 0)));
  return true;
}

void CBkgndPropertySheet::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (skin_.enabled()) TileSkin(painter, skin_.Skin(*this), rect(), QPoint(0, 0));
  PaintCaptionBand(painter, QRect(0, 0, width(), kCaptionBand), isActiveWindow());
  QDialog::paintEvent(event);
}

void CBkgndPropertySheet::changeEvent(QEvent* event) {
  if (skin_.HandleChange(*event)) {
    update();
    for (CBkgndPropertyPage* page : pages_) page->update();
  }
  if (event->type() == QEvent::ActivationChange) update(0, 0, width(), kCaptionBand);
  QDialog::changeEvent(event);
}
