// The "Display" page: caption and background switches and the four caption
// colours (registry), tray animation and desktop notifications, and the
// tooltip and menu options, edited in their own dialogs and held by the page
// until it is applied.
#pragma once

#include <QColor>

#include <array>
#include <memory>
#include <string>

#include "tunebay/dialogs/options_page.h"
#include "tunelib/kit/skin/bkgnd_dialog.h"

namespace Ui {
class DisplayPage;
class TooltipOptionsDialog;
class MenuOptionsDialog;
}  // namespace Ui

namespace tunebay::dialogs {

struct TooltipOptions {
  std::array<std::string, 4> formats;  // by player state
  bool popup_on_new_track = true;
  bool popup_on_new_disc = true;
  bool use_standard_tips = false;
  bool operator==(const TooltipOptions&) const = default;
};

struct MenuOptions {
  int popup_tracks = 12;
  bool italic_titles = true;
  bool show_defaults = true;
  bool show_bitmap = true;
  bool operator==(const MenuOptions&) const = default;
};

// A colour as the registry keeps it (0x00BBGGRR).
int ColorSetting(QColor color);

class CDisplayPage : public COptionsPage {
  Q_OBJECT

 public:
  explicit CDisplayPage(const OptionsContext& context, QWidget* parent = nullptr);
  ~CDisplayPage() override;

  void Load() override;
  void Apply() override;

  // The colour of the selected element, as the popup or the system's
  // colour dialog chose it (0 for the automatic entry).
  void SetElementColor(QColor color);
  QColor ElementColor(int element) const { return colors_[element]; }
  TooltipOptions& tooltipOptions() { return tooltip_; }
  MenuOptions& menuOptions() { return menu_; }
  void EditTooltipOptions();
  void EditMenuOptions();
  Ui::DisplayPage* ui() const { return ui_.get(); }

 private:
  void ShowElement(int element);
  void PopupClosed(int result, QColor color);

  std::unique_ptr<Ui::DisplayPage> ui_;
  std::array<QColor, 4> colors_;
  TooltipOptions tooltip_;
  MenuOptions menu_;
  // As loaded: what Apply compares with.
  std::array<QColor, 4> loaded_colors_;
  TooltipOptions loaded_tooltip_;
  MenuOptions loaded_menu_;
};

// "Tooltip Options": one format edit for the state chosen in "Status:".
class CTooltipOptionsDialog : public CBkgndDialog {
  Q_OBJECT

 public:
  CTooltipOptionsDialog(const TooltipOptions& options, QWidget* parent = nullptr);
  ~CTooltipOptionsDialog() override;
  // The values, the format being edited included.
  TooltipOptions result();
  Ui::TooltipOptionsDialog* ui() const { return ui_.get(); }

 private:
  void SwitchState(int state);

  std::unique_ptr<Ui::TooltipOptionsDialog> ui_;
  TooltipOptions options_;
  int state_ = 2;
};

// "Menu Options": the "More tracks" limit and three menu switches.
class CMenuOptionsDialog : public CBkgndDialog {
  Q_OBJECT

 public:
  CMenuOptionsDialog(const MenuOptions& options, QWidget* parent = nullptr);
  ~CMenuOptionsDialog() override;
  MenuOptions result() const;
  Ui::MenuOptionsDialog* ui() const { return ui_.get(); }

 private:
  std::unique_ptr<Ui::MenuOptionsDialog> ui_;
};

}  // namespace tunebay::dialogs
