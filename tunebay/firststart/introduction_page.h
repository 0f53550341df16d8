// The first page: what the player is, and the legal notices.
#pragma once

#include <memory>

#include "tunebay/firststart/intro_page.h"

namespace Ui {
class introduction_page;
}

namespace tunebay {

class CIntroductionPage : public CIntroPage {
  Q_OBJECT

 public:
  explicit CIntroductionPage(CatalogueAccess* catalogue, QWidget* parent = nullptr);
  ~CIntroductionPage() override;

 private:
  std::unique_ptr<Ui::introduction_page> ui_;
};

}  // namespace tunebay
