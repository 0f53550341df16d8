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
  const EmailForm form = CheckEmailAddress(address);
  if (form == EmailForm::kUnusable) {
    QMessageBox::warning(this, QStringLiteral("Tunebay"),
                         QStringLiteral("The e-mail address may not contain line breaks or control characters."));
    ui_->address->setFocus();
    return false;
  }
  // One question for everything that is missing.
  QStringList doubts;
  if (server.isEmpty()) {
    doubts << QStringLiteral("Without a mail (SMTP) server you will not be able to send entries to the Internet "
                             "CD database.");
  }
  if (address.isEmpty()) {
    doubts << QStringLiteral("Without an e-mail address you may not be allowed to use the Internet CD database.");
  } else if (form == EmailForm::kImplausible) {
    doubts << QStringLiteral("\"%1\" does not look like an e-mail address. You may not be allowed to use the "
                             "Internet CD database.")
                  .arg(address);
  }
  if (!doubts.isEmpty() &&
      !Confirm(this, doubts.join(u'\n') + QStringLiteral("\n\nDo you want to continue?"))) {
    (server.isEmpty() ? ui_->server : ui_->address)->setFocus();
    return false;
  }
  catalogue()->SetInt("Mail", "ServerPort", 25);
  catalogue()->SetString("Mail", "MailServer", server.toStdString());
  catalogue()->SetString("Mail", "EmailAddress", address.toStdString());
  return true;
}

}  // namespace tunebay
