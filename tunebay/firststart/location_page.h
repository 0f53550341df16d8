// Where the catalogue lives: Next stores it as "DefaultDatabase" and opens
// (or creates) it; coming back to the page closes it again.
#pragma once

#include <memory>

#include "tunebay/firststart/intro_page.h"

namespace Ui {
class location_page;
}

namespace tunebay {

class CLocationPage : public CIntroPage {
  Q_OBJECT

 public:
  // started_with: the catalogue named on the command line (/db:), or empty.
  CLocationPage(CatalogueAccess* catalogue, const QString& started_with, QWidget* parent = nullptr);
  ~CLocationPage() override;
  void OnActivate() override;
  bool validatePage() override;
  // The location first offered: the one the player was started with, else
  // the registered one, else default.rkc in the program's folder, or in the
  // user's data folder when the program's folder is not the user's to write
  // (an installed program).
  static QString InitialLocation(const QString& started_with);

 private:
  std::unique_ptr<Ui::location_page> ui_;
  void Browse();
  QString location_;  // as last exchanged with the edit
};

}  // namespace tunebay
