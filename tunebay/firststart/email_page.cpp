#include "tunebay/firststart/email_page.h"

#include <QMessageBox>

#include "tunebay/catalogue_access.h"
#include "tunebay/firststart/email_check.h"
#include "ui_email_page.h"

namespace tunebay {

namespace {

bool Confirm(QWidget* parent, const QString& question) {
  return QMessageBox::question(parent, QStringLiteral("Tunebay"), question, QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Ok) == QMessageBox::Ok;
}

}  // namespace

CEmailPage::CEmailPage(CatalogueAccess* catalogue, QWidget* parent)
    : CIntroPage(catalogue, parent), ui_(std::make_unique<Ui::email_page>()) {
  ui_->setupUi(this);
  ui_->serverLabel->setBuddy(ui_->server);
  ui_->addressLabel->setBuddy(ui_->address);
}

CEmailPage::~CEmailPage() = default;

// Filled from the catalogue the first time the page is shown (it is open by then).
void CEmailPage::OnActivate() {
  if (loaded_) return;
  loaded_ = true;
  ui_->server->setText(QString::fromStdString(catalogue()->GetString("Mail", "MailServer", "")));
  ui_->address->setText(QString::fromStdString(catalogue()->GetString("Mail", "EmailAddress", "")));
}

bool CEmailPage::validatePage() {
  const QString server = ui_->server->text().trimmed();
  const QString address = ui_->address->text().trimmed();
  if (server.isEmpty() &&
      !Confirm(this, QStringLiteral("If you leave SMTP server name blank, you will not be able to submit entries to "
                                    "the Internet CD database.\nDo you want to continue?"))) {
    ui_->server->setFocus();
    return false;
  }
  switch (CheckEmailAddress(address)) {
    case EmailForm::kUnusable:
      QMessageBox::warning(this, QStringLiteral("Tunebay"),
                           QStringLiteral("The e-mail address may not contain line breaks or control characters."));
      ui_->address->setFocus();
      return false;
    case EmailForm::kImplausible:
      if (!Confirm(this, QStringLiteral("Invalid e-mail address. You may not be allowed to use the Internet CD "
                                        "database.\nDo you want to continue?"))) {
        ui_->address->setFocus();
        return false;
      }
      break;
    case EmailForm::kPlausible:
      break;
  }
  catalogue()->SetInt("Mail", "ServerPort", 25);
  catalogue()->SetString("Mail", "MailServer", server.toStdString());
  catalogue()->SetString("Mail", "EmailAddress", address.toStdString());
  return true;
}

}  // namespace tunebay
