#include "tunebay/firststart/intro_wizard.h"

#include <QEvent>
#include <QPainter>

#include "tunebay/firststart/connection_page.h"
#include "tunebay/firststart/email_page.h"
#include "tunebay/firststart/import_page.h"
#include "tunebay/firststart/introduction_page.h"
#include "tunebay/firststart/location_page.h"
#include "tunebay/firststart/shell_page.h"
#include "tunebay/firststart/welcome_page.h"
#include "tunelib/kit/skin/skin_bitmap.h"
#include "tunelib/kit/skin/skin_settings.h"

namespace tunebay {

CIntroWizard::CIntroWizard(CatalogueAccess* catalogue, const QString& started_with, QWidget* parent)
    : QWizard(parent) {
  setWindowTitle(QStringLiteral("Welcome to Tunebay"));
  setWizardStyle(QWizard::ClassicStyle);
  setOptions(QWizard::IndependentPages | QWizard::NoBackButtonOnStartPage);
  setPage(kIntroduction, new CIntroductionPage(catalogue));
  setPage(kLocation, new CLocationPage(catalogue, started_with));
  setPage(kImport, new CImportPage(catalogue));
  setPage(kConnection, new CConnectionPage(catalogue));
  setPage(kEmail, new CEmailPage(catalogue));
  setPage(kShell, new CShellPage(catalogue));
  setPage(kWelcome, new CWelcomePage(catalogue));
  setStartId(kIntroduction);
  connect(this, &QWizard::currentIdChanged, this, [this](int id) {
    if (auto* page = Page(static_cast<PageId>(id))) page->OnActivate();
  });
}

CIntroPage* CIntroWizard::Page(PageId id) const { return qobject_cast<CIntroPage*>(page(id)); }

void CIntroWizard::paintEvent(QPaintEvent* event) {
  if (skin_.enabled() && IsTrueColorDisplay()) {
    QPainter painter(this);
    TileSkin(painter, skin_.Skin(*this), rect(), QPoint(0, 0));
  }
  QWizard::paintEvent(event);
}

void CIntroWizard::changeEvent(QEvent* event) {
  if (skin_.HandleChange(*event)) update();
  QWizard::changeEvent(event);
}

bool RunIntroWizard(CatalogueAccess* catalogue, const QString& started_with) {
  CIntroWizard wizard(catalogue, started_with);
  return wizard.exec() == QDialog::Accepted;
}

}  // namespace tunebay
