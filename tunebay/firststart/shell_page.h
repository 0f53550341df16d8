// Shell integration: start at log-on and the default CD player.
#pragma once

#include <memory>

#include "tunebay/firststart/intro_page.h"

namespace Ui {
class shell_page;
}

namespace tunebay {

class CShellPage : public CIntroPage {
  Q_OBJECT

 public:
  explicit CShellPage(CatalogueAccess* catalogue, QWidget* parent = nullptr);
  ~CShellPage() override;
  bool validatePage() override;

 private:
  std::unique_ptr<Ui::shell_page> ui_;
};

}  // namespace tunebay
