#include "tunebay/firststart/import_page.h"

#include <QApplication>
#include <QFileDialog>

#include "platform/com/ref.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/firststart/import_site.h"
#include "ui_import_page.h"

namespace tunebay {

CImportPage::CImportPage(CatalogueAccess* catalogue, QWidget* parent)
    : CIntroPage(catalogue, parent), ui_(std::make_unique<Ui::import_page>()) {
  ui_->setupUi(this);
  ui_->pathLabel->setBuddy(ui_->path);
  connect(ui_->importBox, &QCheckBox::toggled, this, &CImportPage::ShowPathControls);
  connect(ui_->path, &QLineEdit::textChanged, ui_->problem, &QWidget::hide);
  connect(ui_->browse, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Browse"), ui_->path->text(),
                                                      QStringLiteral("All Files (*)"));
    if (!file.isEmpty()) ui_->path->setText(file);
  });
}

CImportPage::~CImportPage() = default;

void CImportPage::ShowPathControls(bool shown) {
  if (!shown) ui_->problem->hide();
  ui_->pathLabel->setVisible(shown);
  ui_->path->setVisible(shown);
  ui_->browse->setVisible(shown);
}

void CImportPage::SetBusy(bool busy) {
  ui_->progress->setVisible(busy);
  ui_->importing->setVisible(busy);
  for (QWidget* control : {static_cast<QWidget*>(ui_->importBox), static_cast<QWidget*>(ui_->pathLabel),
                           static_cast<QWidget*>(ui_->path), static_cast<QWidget*>(ui_->browse)}) {
    control->setEnabled(!busy);
  }
}

void CImportPage::OnActivate() {
  ui_->progress->setRange(0, 10000);
  ui_->progress->setValue(0);
  SetBusy(false);
  ui_->importBox->setChecked(false);
  ShowPathControls(false);
  ui_->problem->hide();
}

bool CImportPage::validatePage() {
  if (!ui_->importBox->isChecked()) return true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ui_->problem->hide();
  SetBusy(true);
  CImportSite* made = nullptr;
  CImportSite::NewObject(&made, ui_->progress);
  const auto site = vantrel::com::Ref<CImportSite>::Adopt(made);
  const QString file = ui_->path->text().trimmed();
  const Version20Import result = catalogue()->ImportVersion20(file.toStdString(), site.Get());
  QApplication::restoreOverrideCursor();
  if (result == Version20Import::kImported) return true;
  SetBusy(false);
  // A failure has shown its message; an empty or missing file is said here.
  if (result == Version20Import::kNothingFound) {
    ui_->problem->setText(QStringLiteral("Nothing was imported: %1 is missing or holds no version 2.0 database.\n"
                                         "Correct the location, or clear the box to go on without an import.")
                              .arg(file.isEmpty() ? QStringLiteral("the default version 2.0 file") : file));
    ui_->problem->show();
  }
  return false;
}

}  // namespace tunebay
