// CIntroPage: one page of the introduction wizard. OnActivate runs every time
// the page becomes the current one (forward and back), where the page resets
// what it shows; validatePage refuses Next by returning false.
#pragma once

#include <QWizardPage>

namespace tunebay {

class CatalogueAccess;

class CIntroPage : public QWizardPage {
  Q_OBJECT

 public:
  CIntroPage(CatalogueAccess* catalogue, QWidget* parent = nullptr) : QWizardPage(parent), catalogue_(catalogue) {}
  virtual void OnActivate() {}

 protected:
  CatalogueAccess* catalogue() const { return catalogue_; }

 private:
  CatalogueAccess* catalogue_;
};

}  // namespace tunebay
