#include "rekkaapp/frame/options_general_page.h"

#include <QColorDialog>

#include "rekkaapp/app/browser_settings.h"
#include "tunelib/kit/controls/color_popup.h"
#include "tunelib/kit/skin/skin_settings.h"
#include "ui_options_general_page.h"

namespace rekkaapp {

namespace {

const char* const kColourValues[] = {"ActiveCaption", "ActiveCaption2", "InactiveCaption",
                                     "InactiveCaption2"};
const char* const kColourNames[] = {"Active caption (Left)", "Active caption (Right)",
                                    "Inactive caption (Left)", "Inactive caption (Right)"};

}  // namespace

QColor COptionsGeneralPage::FromRgbValue(int value) {
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int COptionsGeneralPage::ToRgbValue(const QColor& c) {
  return c.red() | c.green() << 8 | c.blue() << 16;
}

void COptionsGeneralPage::ApplyCaptionSettings() {
  EnableCustomCaptions(GetProfileInt("Display", "CustomCaptions", 1) != 0);
  QColor c[4];
  for (int i = 0; i < 4; ++i) c[i] = FromRgbValue(GetProfileInt("Display", kColourValues[i], 0));
  SetCaptionColors(c[0], c[1], c[2], c[3]);
}

COptionsGeneralPage::COptionsGeneralPage(QWidget* parent)
    : CBkgndPropertyPage(QStringLiteral("General"), parent),
      ui_(std::make_unique<Ui::OptionsGeneralPage>()) {
  ui_->setupUi(this);
  for (const char* name : kColourNames) ui_->elementList->addItem(QString::fromLatin1(name));
  connect(ui_->elementList, &QListWidget::currentRowChanged, this, [this] { ShowColour(); });
  connect(ui_->colorButton, &QPushButton::clicked, this, [this] { ChooseColour(); });
  Load();
}

COptionsGeneralPage::~COptionsGeneralPage() = default;

void COptionsGeneralPage::Load() {
  ui_->hideUnnamed->setChecked(GetProfileInt("Settings", "HideUnnamedItems", 1) != 0);
  ui_->doubleClickProperties->setChecked(GetProfileInt("Settings", "DblClkShowsProps", 0) != 0);
  ui_->showTooltips->setChecked(GetProfileInt("Settings", "ShowToolTips", 1) != 0);
  ui_->confirmDelete->setChecked(GetProfileInt("Settings", "ConfirmDelete", 1) != 0);
  ui_->disableCustomCaptions->setChecked(GetProfileInt("Display", "CustomCaptions", 1) == 0);
  ui_->fontSize->setCurrentIndex(std::clamp(GetProfileInt("Settings", "FontSize", 2), 0, 4));
  for (int i = 0; i < 4; ++i) colours_[i] = GetProfileInt("Display", kColourValues[i], 0);
  ui_->elementList->setCurrentRow(0);
  ShowColour();
}

void COptionsGeneralPage::ShowColour() {
  int row = std::max(0, ui_->elementList->currentRow());
  ui_->colorButton->SetColor(FromRgbValue(colours_[row]));
}

void COptionsGeneralPage::ChooseColour() {
  int row = std::max(0, ui_->elementList->currentRow());
  auto* popup = new CColorPopup;  // deletes itself when it closes
  popup->SetCurrentColor(FromRgbValue(colours_[row]));
  connect(popup, &CColorPopup::Closed, this, &COptionsGeneralPage::ColourChosen);
  popup->Create(ui_->colorButton);
}

void COptionsGeneralPage::ColourChosen(int result, QColor colour) {
  int row = std::max(0, ui_->elementList->currentRow());
  if (result == CColorPopup::kColorChosen) {
    colours_[row] = ToRgbValue(colour);
  } else if (result == CColorPopup::kDefault) {
    colours_[row] = 0;
  } else if (result == CColorPopup::kMore) {
    QColor chosen = QColorDialog::getColor(FromRgbValue(colours_[row]), this);
    if (!chosen.isValid()) return;
    colours_[row] = ToRgbValue(chosen);
  } else {
    return;
  }
  ShowColour();
}

void COptionsGeneralPage::OnOK() {
  // A stored size outside the list shows as its nearest entry: only another
  // choice is a change.
  if (ui_->fontSize->currentIndex() != std::clamp(GetProfileInt("Settings", "FontSize", 2), 0, 4)) {
    WriteProfileInt("Settings", "FontSize", ui_->fontSize->currentIndex());
  }
  WriteProfileFlagIfChanged("Settings", "DblClkShowsProps", ui_->doubleClickProperties->isChecked(), 0);
  WriteProfileFlagIfChanged("Settings", "HideUnnamedItems", ui_->hideUnnamed->isChecked(), 1);
  WriteProfileFlagIfChanged("Settings", "ShowToolTips", ui_->showTooltips->isChecked(), 1);
  WriteProfileFlagIfChanged("Settings", "ConfirmDelete", ui_->confirmDelete->isChecked(), 1);
  WriteProfileFlagIfChanged("Display", "CustomCaptions", !ui_->disableCustomCaptions->isChecked(), 1);
  emit settingsApplied();
  for (int i = 0; i < 4; ++i) WriteProfileIntIfChanged("Display", kColourValues[i], colours_[i], 0);
  ApplyCaptionSettings();
}

}  // namespace rekkaapp
