// COptionsPage: one page of the Disc Options sheet. A page reads its values
// when it is made (Load) and writes them when the sheet is confirmed
// (Apply); Validate may refuse, after telling the user why, and then the
// sheet stays open on that page.
#pragma once

#include "tunelib/kit/skin/bkgnd_property_page.h"
#include "tunebay/dialogs/options_context.h"

namespace tunebay::dialogs {

class COptionsPage : public CBkgndPropertyPage {
  Q_OBJECT

 public:
  explicit COptionsPage(const OptionsContext& context, QWidget* parent = nullptr)
      : CBkgndPropertyPage(parent), context_(context) {}

  virtual void Load() = 0;
  virtual bool Validate() { return true; }
  virtual void Apply() = 0;

  void OnOK() override { Apply(); }
  bool OnApply() override {
    if (!Validate()) return false;
    Apply();
    return true;
  }

 protected:
  const OptionsContext& context() const { return context_; }
  CatalogueAccess* catalogue() const { return context_.catalogue; }

 private:
  OptionsContext context_;
};

}  // namespace tunebay::dialogs
