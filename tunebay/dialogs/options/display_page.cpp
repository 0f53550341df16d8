#include "tunebay/dialogs/options/display_page.h"

#include <QColorDialog>

#include "tunebay/catalogue_access.h"
#include "tunebay/registry_settings.h"
#include "tunebay/tray/tip_format.h"
#include "tunebay/windows/dialog_appearance.h"
#include "tunelib/kit/controls/color_popup.h"
#include "ui_display_page.h"
#include "ui_menu_options_dialog.h"
#include "ui_tooltip_options_dialog.h"

namespace tunebay::dialogs {

namespace {

constexpr char kDisplay[] = "Display";
constexpr const char* kColorKeys[4] = {"ActiveCaption", "ActiveCaption2", "InactiveCaption", "InactiveCaption2"};
constexpr const char* kElementNames[4] = {"Active caption (Left)", "Active caption (Right)", "Inactive caption (Left)",
                                          "Inactive caption (Right)"};
constexpr const char* kStateNames[4] = {"Not ready", "Stopped (idle)", "Playing", "Paused"};

}  // namespace

int ColorSetting(QColor color) { return color.red() | color.green() << 8 | color.blue() << 16; }

CDisplayPage::CDisplayPage(const OptionsContext& context, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::DisplayPage>()) {
  ui_->setupUi(this);
  for (const char* name : kElementNames) ui_->element->addItem(name);
  Load();
  connect(ui_->element, &QComboBox::currentIndexChanged, this, &CDisplayPage::ShowElement);
  connect(ui_->color, &QPushButton::clicked, ui_->color, &CColorButton::ShowPopup);
  connect(ui_->color, &CColorButton::PopupClosed, this, &CDisplayPage::PopupClosed);
  connect(ui_->tooltipOptions, &QPushButton::clicked, this, &CDisplayPage::EditTooltipOptions);
  connect(ui_->menuOptions, &QPushButton::clicked, this, &CDisplayPage::EditMenuOptions);
  for (QCheckBox* box : findChildren<QCheckBox*>()) connect(box, &QCheckBox::toggled, this, [this] { SetModified(); });
  TakeBaseline();
}

CDisplayPage::~CDisplayPage() = default;

void CDisplayPage::Load() {
  CatalogueAccess* c = catalogue();
  ui_->standardCaptions->setChecked(GetRegistryInt(kDisplay, "DisableGradient", 0) != 0);
  ui_->disableBackgrounds->setChecked(GetRegistryInt(kDisplay, "DisableBackground", 0) != 0);
  ui_->disableTrayAnimation->setChecked(c->GetInt(kDisplay, "DisableTrayAnimation", 0) != 0);
  ui_->useDesktopNotifications->setChecked(c->GetInt(kDisplay, "UseDesktopNotifications", 0) != 0);
  for (int i = 0; i < 4; ++i) colors_[i] = ColorFromSetting(GetRegistryInt(kDisplay, kColorKeys[i], 0));
  for (int state = 0; state < 4; ++state) {
    const tray::TipFormatSetting setting = tray::TipFormatFor(state);
    tooltip_.formats[state] = c->GetString(kDisplay, setting.key, setting.fallback);
  }
  tooltip_.popup_on_new_track = c->GetInt(kDisplay, "PopupTipOnNewTrack", 1) != 0;
  tooltip_.popup_on_new_disc = c->GetInt(kDisplay, "PopupTipOnNewDisc", 1) != 0;
  tooltip_.use_standard_tips = c->GetInt(kDisplay, "UseStandardTips", 0) != 0;
  menu_.popup_tracks = c->GetInt(kDisplay, "PopupTracks", 12);
  menu_.italic_titles = c->GetInt(kDisplay, "ItalicMenuTitles", 1) != 0;
  menu_.show_defaults = c->GetInt(kDisplay, "ShowMenuDefaults", 1) != 0;
  menu_.show_bitmap = c->GetInt(kDisplay, "ShowMenuBitmap", 1) != 0;
  ui_->element->setCurrentIndex(0);
  ShowElement(0);
  loaded_colors_ = colors_;
  loaded_tooltip_ = tooltip_;
  loaded_menu_ = menu_;
}

void CDisplayPage::ShowElement(int element) {
  if (element >= 0 && element < 4) ui_->color->SetColor(colors_[element]);
}

void CDisplayPage::SetElementColor(QColor color) {
  const int element = ui_->element->currentIndex();
  if (element < 0 || element >= 4) return;
  colors_[element] = color;
  ui_->color->SetColor(color);
  SetModified();
}

void CDisplayPage::PopupClosed(int result, QColor color) {
  switch (result) {
    case CColorPopup::kColorChosen: SetElementColor(color); break;
    case CColorPopup::kDefault: SetElementColor(QColor(0, 0, 0)); break;
    case CColorPopup::kMore: {
      const QColor current = colors_[ui_->element->currentIndex()];
      const QColor chosen = QColorDialog::getColor(current, this);
      if (chosen.isValid()) SetElementColor(chosen);
      break;
    }
    default: ShowElement(ui_->element->currentIndex()); break;
  }
}

void CDisplayPage::EditTooltipOptions() {
  CTooltipOptionsDialog dialog(tooltip_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  tooltip_ = dialog.result();
  SetModified();
}

void CDisplayPage::EditMenuOptions() {
  CMenuOptionsDialog dialog(menu_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  menu_ = dialog.result();
  SetModified();
}

void CDisplayPage::Apply() {
  const bool boxes = AnyChanged(
      {ui_->disableBackgrounds, ui_->standardCaptions, ui_->disableTrayAnimation, ui_->useDesktopNotifications});
  if (!boxes && colors_ == loaded_colors_ && tooltip_ == loaded_tooltip_ && menu_ == loaded_menu_) return;
  if (Changed(ui_->disableBackgrounds)) {
    SetRegistryInt(kDisplay, "DisableBackground", ui_->disableBackgrounds->isChecked());
  }
  if (Changed(ui_->standardCaptions)) SetRegistryInt(kDisplay, "DisableGradient", ui_->standardCaptions->isChecked());
  for (int i = 0; i < 4; ++i) {
    if (colors_[i] != loaded_colors_[i]) SetRegistryInt(kDisplay, kColorKeys[i], ColorSetting(colors_[i]));
  }
  CatalogueAccess* c = catalogue();
  const auto set_int = [c](const char* key, int value, int loaded) {
    if (value != loaded) c->SetInt(kDisplay, key, value);
  };
  if (Changed(ui_->disableTrayAnimation)) {
    c->SetInt(kDisplay, "DisableTrayAnimation", ui_->disableTrayAnimation->isChecked());
  }
  if (Changed(ui_->useDesktopNotifications)) {
    c->SetInt(kDisplay, "UseDesktopNotifications", ui_->useDesktopNotifications->isChecked());
  }
  set_int("PopupTracks", menu_.popup_tracks, loaded_menu_.popup_tracks);
  for (int state = 0; state < 4; ++state) {
    if (tooltip_.formats[state] != loaded_tooltip_.formats[state]) {
      c->SetString(kDisplay, tray::TipFormatFor(state).key, tooltip_.formats[state]);
    }
  }
  set_int("ItalicMenuTitles", menu_.italic_titles, loaded_menu_.italic_titles);
  set_int("ShowMenuDefaults", menu_.show_defaults, loaded_menu_.show_defaults);
  set_int("ShowMenuBitmap", menu_.show_bitmap, loaded_menu_.show_bitmap);
  set_int("UseStandardTips", tooltip_.use_standard_tips, loaded_tooltip_.use_standard_tips);
  set_int("PopupTipOnNewTrack", tooltip_.popup_on_new_track, loaded_tooltip_.popup_on_new_track);
  set_int("PopupTipOnNewDisc", tooltip_.popup_on_new_disc, loaded_tooltip_.popup_on_new_disc);
  loaded_colors_ = colors_;
  loaded_tooltip_ = tooltip_;
  loaded_menu_ = menu_;
  TakeBaseline();
  context().Send(kMsgReloadDisplay);
}

// ---- Tooltip Options ----

CTooltipOptionsDialog::CTooltipOptionsDialog(const TooltipOptions& options, QWidget* parent)
    : CBkgndDialog(parent), ui_(std::make_unique<Ui::TooltipOptionsDialog>()), options_(options) {
  ui_->setupUi(this);
  setMinimumWidth(420);  // room for a whole format
  for (const char* name : kStateNames) ui_->status->addItem(name);
  ui_->status->setCurrentIndex(state_);
  ui_->format->setText(QString::fromStdString(options_.formats[state_]));
  ui_->popupOnNewTrack->setChecked(options_.popup_on_new_track);
  ui_->popupOnNewDisc->setChecked(options_.popup_on_new_disc);
  ui_->useStandardTips->setChecked(options_.use_standard_tips);
  connect(ui_->status, &QComboBox::currentIndexChanged, this, &CTooltipOptionsDialog::SwitchState);
  connect(ui_->ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CTooltipOptionsDialog::~CTooltipOptionsDialog() = default;

void CTooltipOptionsDialog::SwitchState(int state) {
  if (state < 0 || state >= 4) return;
  options_.formats[state_] = ui_->format->text().toStdString();
  state_ = state;
  ui_->format->setText(QString::fromStdString(options_.formats[state_]));
}

TooltipOptions CTooltipOptionsDialog::result() {
  options_.formats[state_] = ui_->format->text().toStdString();
  options_.popup_on_new_track = ui_->popupOnNewTrack->isChecked();
  options_.popup_on_new_disc = ui_->popupOnNewDisc->isChecked();
  options_.use_standard_tips = ui_->useStandardTips->isChecked();
  return options_;
}

// ---- Menu Options ----

CMenuOptionsDialog::CMenuOptionsDialog(const MenuOptions& options, QWidget* parent)
    : CBkgndDialog(parent), ui_(std::make_unique<Ui::MenuOptionsDialog>()) {
  ui_->setupUi(this);
  ui_->popupTracks->setValue(options.popup_tracks);
  ui_->italicMenuTitles->setChecked(options.italic_titles);
  ui_->showMenuDefaults->setChecked(options.show_defaults);
  ui_->showMenuBitmap->setChecked(options.show_bitmap);
  connect(ui_->ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CMenuOptionsDialog::~CMenuOptionsDialog() = default;

MenuOptions CMenuOptionsDialog::result() const {
  return {ui_->popupTracks->value(), ui_->italicMenuTitles->isChecked(), ui_->showMenuDefaults->isChecked(),
          ui_->showMenuBitmap->isChecked()};
}

}  // namespace tunebay::dialogs
