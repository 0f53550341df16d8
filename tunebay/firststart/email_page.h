// The mail server and e-mail address, which CDDB servers take as the
// password of anonymous lookups; Next stores them with port 25.
#pragma once

#include <memory>

#include "tunebay/firststart/intro_page.h"

namespace Ui {
class email_page;
}

namespace tunebay {

class CEmailPage : public CIntroPage {
  Q_OBJECT

 public:
  explicit CEmailPage(CatalogueAccess* catalogue, QWidget* parent = nullptr);
  ~CEmailPage() override;
  void OnActivate() override;
  bool validatePage() override;

 private:
  std::unique_ptr<Ui::email_page> ui_;
  bool loaded_ = false;
};

}  // namespace tunebay
