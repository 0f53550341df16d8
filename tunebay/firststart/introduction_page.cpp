#include "tunebay/firststart/introduction_page.h"

#include "ui_introduction_page.h"

namespace tunebay {

CIntroductionPage::CIntroductionPage(CatalogueAccess* catalogue, QWidget* parent)
    : CIntroPage(catalogue, parent), ui_(std::make_unique<Ui::introduction_page>()) {
  ui_->setupUi(this);
}

CIntroductionPage::~CIntroductionPage() = default;

}  // namespace tunebay
