// COptionsPage: one page of the Disc Options sheet. A page reads its values
// when it is made (Load) and writes them when the sheet is confirmed
// (Apply); Validate may refuse, after telling the user why, and then the
// sheet stays open on that page. A page writes only what the user changed
// since Load (TakeBaseline after filling the controls).
#pragma once

#include "tunelib/kit/skin/bkgnd_property_page.h"
#include "tunebay/dialogs/control_baseline.h"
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
  void TakeBaseline() { baseline_.Take(this); }
  bool Changed(const QObject* control) const { return baseline_.Changed(control); }
  bool AnyChanged(std::initializer_list<const QObject*> controls) const { return baseline_.AnyChanged(controls); }

 private:
  OptionsContext context_;
  ControlBaseline baseline_;
};

}  // namespace tunebay::dialogs
