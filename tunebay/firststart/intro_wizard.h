// CIntroWizard: the introduction wizard of a first start ("Welcome to
// Tunebay"): catalogue location, import of a version 2.0 installation,
// connection type, e-mail address, shell integration. The pages store what
// they ask as Next leaves them; what was stored stays when the wizard is
// cancelled later.
#pragma once

#include <QWizard>

#include "tunelib/kit/skin/skin_holder.h"

namespace tunebay {

class CatalogueAccess;
class CIntroPage;

class CIntroWizard : public QWizard {
  Q_OBJECT

 public:
  enum PageId { kIntroduction, kLocation, kImport, kConnection, kEmail, kShell, kWelcome };

  // started_with: the catalogue the player was started with (/db:), offered
  // as the location; empty for the registered or default one.
  explicit CIntroWizard(CatalogueAccess* catalogue, const QString& started_with = {}, QWidget* parent = nullptr);
  CIntroPage* Page(PageId id) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  SkinHolder skin_;
};

// Runs the wizard modally; true when it was finished, false when cancelled.
// The catalogue it opened is left open for the caller to close.
bool RunIntroWizard(CatalogueAccess* catalogue, const QString& started_with);

}  // namespace tunebay
