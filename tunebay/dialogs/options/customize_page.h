// The "Customize" page: the tray menu's shape chosen from the command table
// (any number of separators), the click and double-click commands and the
// skip time.
#pragma once

#include <memory>
#include <vector>

#include "tunebay/dialogs/options_page.h"

namespace Ui {
class CustomizePage;
}
class QListWidget;

namespace tunebay::dialogs {

class CCustomizePage : public COptionsPage {
  Q_OBJECT

 public:
  explicit CCustomizePage(const OptionsContext& context, QWidget* parent = nullptr);
  ~CCustomizePage() override;

  void Load() override;
  // The shape must hold Exit and Disc options.
  bool Validate() override;
  void Apply() override;

  // Command-table indexes, in list order.
  std::vector<int> shape() const;
  std::vector<int> available() const;
  void SetShape(const std::vector<int>& shape);
  void Add();
  void Remove();
  void Move(int by);
  Ui::CustomizePage* ui() const { return ui_.get(); }

 private:
  void FillAvailable(const std::vector<int>& shape);
  void UpdateButtons();

  std::unique_ptr<Ui::CustomizePage> ui_;
  std::vector<int> loaded_shape_;
};

}  // namespace tunebay::dialogs
