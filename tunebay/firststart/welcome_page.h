// The last page: thanks, the maker's site and address.
#pragma once

#include <memory>

#include "tunebay/firststart/intro_page.h"

namespace Ui {
class welcome_page;
}

namespace tunebay {

class CWelcomePage : public CIntroPage {
  Q_OBJECT

 public:
  explicit CWelcomePage(CatalogueAccess* catalogue, QWidget* parent = nullptr);
  ~CWelcomePage() override;
  void OnActivate() override;

 private:
  std::unique_ptr<Ui::welcome_page> ui_;
};

}  // namespace tunebay
