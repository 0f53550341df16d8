// The General page of the browser's Options sheet: the content tree's
// switches, the four dialog caption colours and the page text size, loaded
// from and applied to the per-user settings.
#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <memory>

namespace Ui {
class OptionsGeneralPage;
}

namespace rekkaapp {

class COptionsGeneralPage : public QWidget {
  Q_OBJECT

 public:
  explicit COptionsGeneralPage(QWidget* parent = nullptr);
  ~COptionsGeneralPage() override;

  void Load();
  void Apply();

  Ui::OptionsGeneralPage* ui() { return ui_.get(); }

 private:
  void ShowColour();
  void ChooseColour();

  std::unique_ptr<Ui::OptionsGeneralPage> ui_;
  std::array<int, 4> colours_{};  // 0x00BBGGRR, 0 for the default
};

}  // namespace rekkaapp
