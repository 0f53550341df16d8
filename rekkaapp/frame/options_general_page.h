// The General page of the browser's Options sheet: the content tree's
// switches, the four dialog caption colours and the page text size, loaded
// from and applied to the per-user settings. OK writes the settings, tells
// the windows (settingsApplied) and sets the dialogs' captions.
#pragma once

#include <QColor>
#include <array>
#include <memory>

#include "tunelib/kit/skin/bkgnd_property_page.h"

namespace Ui {
class OptionsGeneralPage;
}

namespace rekkaapp {

class COptionsGeneralPage : public CBkgndPropertyPage {
  Q_OBJECT

 public:
  explicit COptionsGeneralPage(QWidget* parent = nullptr);
  ~COptionsGeneralPage() override;

  void Load();
  void OnOK() override;

  // "0x00BBGGRR" as the settings keep colours; 0 is the default.
  static QColor FromRgbValue(int value);
  static int ToRgbValue(const QColor& colour);
  // The dialogs' captions as the Display settings say.
  static void ApplyCaptionSettings();

  Ui::OptionsGeneralPage* ui() { return ui_.get(); }

 signals:
  void settingsApplied();

 private:
  void ShowColour();
  void ChooseColour();
  void ColourChosen(int result, QColor colour);

  std::unique_ptr<Ui::OptionsGeneralPage> ui_;
  std::array<int, 4> colours_{};  // 0x00BBGGRR, 0 for the default
};

}  // namespace rekkaapp
