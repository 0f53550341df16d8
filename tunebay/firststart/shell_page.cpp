#include "tunebay/firststart/shell_page.h"

#include "tunebay/catalogue_access.h"
#include "tunelib/kit/shell/shell_integration.h"
#include "ui_shell_page.h"

namespace tunebay {

CShellPage::CShellPage(CatalogueAccess* catalogue, QWidget* parent)
    : CIntroPage(catalogue, parent), ui_(std::make_unique<Ui::shell_page>()) {
  ui_->setupUi(this);
  // Both offered, whatever the desktop says now.
  ui_->autoStart->setChecked(true);
  ui_->defaultPlayer->setChecked(true);
}

CShellPage::~CShellPage() = default;

bool CShellPage::validatePage() {
  // A clear box undoes nothing: an earlier registration stays.
  if (ui_->defaultPlayer->isChecked()) RegisterPlayCommands(kPlayerThisProgram);
  // The entry names the catalogue chosen here, so that a start at log-on
  // uses the same one.
  EnableAutoStart(ui_->autoStart->isChecked(),
                  {QStringLiteral("/db:") + QString::fromStdString(catalogue()->path())});
  return true;
}

}  // namespace tunebay
