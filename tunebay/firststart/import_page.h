// Optional import of a version 2.0 installation into the catalogue just
// opened, with the plug-in's progress on the page.
#pragma once

#include <memory>

#include "tunebay/firststart/intro_page.h"

namespace Ui {
class import_page;
}

namespace tunebay {

class CImportPage : public CIntroPage {
  Q_OBJECT

 public:
  explicit CImportPage(CatalogueAccess* catalogue, QWidget* parent = nullptr);
  ~CImportPage() override;
  void OnActivate() override;
  bool validatePage() override;

 private:
  std::unique_ptr<Ui::import_page> ui_;
  void ShowPathControls(bool shown);
  void SetBusy(bool busy);
};

}  // namespace tunebay
