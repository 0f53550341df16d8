// The connection type: direct (native CDDB protocol, "Protocol" 0) or through
// a firewall or proxy (HTTP, 1).
#pragma once

#include <memory>

#include "tunebay/firststart/intro_page.h"

namespace Ui {
class connection_page;
}

namespace tunebay {

class CConnectionPage : public CIntroPage {
  Q_OBJECT

 public:
  explicit CConnectionPage(CatalogueAccess* catalogue, QWidget* parent = nullptr);
  ~CConnectionPage() override;
  void OnActivate() override;
  bool validatePage() override;

 private:
  std::unique_ptr<Ui::connection_page> ui_;
};

}  // namespace tunebay
