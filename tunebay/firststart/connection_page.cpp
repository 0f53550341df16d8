#include "tunebay/firststart/connection_page.h"

#include "tunebay/catalogue_access.h"
#include "ui_connection_page.h"

namespace tunebay {

CConnectionPage::CConnectionPage(CatalogueAccess* catalogue, QWidget* parent)
    : CIntroPage(catalogue, parent), ui_(std::make_unique<Ui::connection_page>()) {
  ui_->setupUi(this);
}

CConnectionPage::~CConnectionPage() = default;

// Always the first choice: the page does not show what is stored.
void CConnectionPage::OnActivate() { ui_->direct->setChecked(true); }

bool CConnectionPage::validatePage() {
  catalogue()->SetInt("Internet", "Protocol", ui_->proxy->isChecked() ? 1 : 0);
  return true;
}

}  // namespace tunebay
