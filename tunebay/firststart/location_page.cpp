#include "tunebay/firststart/location_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "tunebay/catalogue_access.h"
#include "tunebay/registry_settings.h"
#include "ui_location_page.h"

namespace tunebay {

namespace {
constexpr int kMaxLocation = 240;
}

CLocationPage::CLocationPage(CatalogueAccess* catalogue, const QString& started_with, QWidget* parent)
    : CIntroPage(catalogue, parent), ui_(std::make_unique<Ui::location_page>()) {
  ui_->setupUi(this);
  ui_->problem->hide();
  location_ = InitialLocation(started_with);
  ui_->location->setText(location_);
  connect(ui_->browse, &QPushButton::clicked, this, &CLocationPage::Browse);
  // A message about the location goes once the location is changed.
  connect(ui_->location, &QLineEdit::textChanged, ui_->problem, &QWidget::hide);
}

CLocationPage::~CLocationPage() = default;

QString CLocationPage::InitialLocation(const QString& started_with) {
  if (!started_with.isEmpty()) return started_with;
  const QString registered = QString::fromStdString(DefaultCataloguePath());
  if (!registered.isEmpty()) return registered;
  const QString program_folder = QCoreApplication::applicationDirPath();
  if (QFileInfo(program_folder).isWritable()) return QDir(program_folder).filePath(QStringLiteral("default.rkc"));
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("vantrel/default.rkc"));
}

void CLocationPage::OnActivate() {
  ui_->problem->hide();
  // Coming back gives up the catalogue opened before.
  if (catalogue()->is_open()) catalogue()->Close();
}

void CLocationPage::Browse() {
  QFileDialog dialog(this, QStringLiteral("Browse"), location_);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // the folder must exist, the file need not
  dialog.setDefaultSuffix(QStringLiteral("rkc"));
  dialog.setNameFilters({QStringLiteral("Rekka Files (*.rkc)"), QStringLiteral("All Files (*)")});
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    ui_->location->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
  }
}

bool CLocationPage::validatePage() {
  const QString text = ui_->location->text().trimmed();
  if (text.isEmpty() || text.size() > kMaxLocation) {
    ui_->problem->setText(text.isEmpty() ? QStringLiteral("Please enter the file name of the database.")
                                         : QStringLiteral("The file name of the database may be at most %1 "
                                                          "characters long.")
                                               .arg(kMaxLocation));
    ui_->problem->show();
    ui_->location->setFocus();
    return false;
  }
  ui_->problem->hide();
  location_ = text;
  // A new catalogue's folder may not exist yet (the user's data folder).
  QDir().mkpath(QFileInfo(text).absolutePath());
  // Said here rather than in the player's message, which ends the program.
  if (!catalogue()->Open(text.toStdString(), kOpenCreateIfMissing | kOpenSilent)) {
    ui_->problem->setText(QStringLiteral("Could not open or create the database %1.\nThe file may be damaged or in use "
                                         "by another program, or its folder cannot be written. Please choose "
                                         "another location.")
                              .arg(text));
    ui_->problem->show();
    return false;
  }
  SetDefaultCataloguePath(text.toStdString());
  return true;
}

}  // namespace tunebay
