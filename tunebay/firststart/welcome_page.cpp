#include "tunebay/firststart/welcome_page.h"

#include <QAbstractButton>
#include <QWizard>

#include "tunelib/kit/links/about_box.h"
#include "ui_welcome_page.h"

namespace tunebay {

CWelcomePage::CWelcomePage(CatalogueAccess* catalogue, QWidget* parent)
    : CIntroPage(catalogue, parent), ui_(std::make_unique<Ui::welcome_page>()) {
  ui_->setupUi(this);
  setFinalPage(true);
  ui_->site->SetWindowText(QString::fromLatin1(about_links::kHomePage));
  ui_->site->Attach(QString::fromLatin1(about_links::kHomePage));
  const QString mail = QString::fromLatin1(about_links::kEmail);
  ui_->mail->SetWindowText(mail.mid(mail.indexOf(u':') + 1));
  ui_->mail->Attach(mail);
}

CWelcomePage::~CWelcomePage() = default;

// Enter finishes the wizard: the focus is not left on a link, where it
// would open the link instead.
void CWelcomePage::OnActivate() {
  if (wizard()) wizard()->button(QWizard::FinishButton)->setFocus();
}

}  // namespace tunebay
