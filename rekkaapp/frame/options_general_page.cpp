#include "rekkaapp/frame/options_general_page.h"

#include <QColorDialog>

#include "rekkaapp/app/browser_settings.h"
#include "ui_options_general_page.h"

namespace rekkaapp {

namespace {

const char* const kColourValues[] = {"ActiveCaption", "ActiveCaption2", "InactiveCaption",
                                     "InactiveCaption2"};
const char* const kColourNames[] = {"Active caption (Left)", "Active caption (Right)",
                                    "Inactive caption (Left)", "Inactive caption (Right)"};

QColor FromRgbValue(int value) {
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int ToRgbValue(const QColor& c) { return c.red() | c.green() << 8 | c.blue() << 16; }

}  // namespace

COptionsGeneralPage::COptionsGeneralPage(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::OptionsGeneralPage>()) {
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
  ui_->disableCustomCaptions->setChecked(GetProfileInt("Display", "CustomCaptions", 1) == 0);
  ui_->fontSize->setCurrentIndex(std::clamp(GetProfileInt("Settings", "FontSize", 2), 0, 4));
  for (int i = 0; i < 4; ++i) colours_[i] = GetProfileInt("Display", kColourValues[i], 0);
  ui_->elementList->setCurrentRow(0);
  ShowColour();
}

void COptionsGeneralPage::ShowColour() {
  int row = std::max(0, ui_->elementList->currentRow());
  QColor c = FromRgbValue(colours_[row]);
  ui_->colorButton->setText(colours_[row] == 0 ? QStringLiteral("Default") : QString());
  ui_->colorButton->setStyleSheet(
      colours_[row] == 0 ? QString() : QStringLiteral("background-color: %1").arg(c.name()));
}

void COptionsGeneralPage::ChooseColour() {
  int row = std::max(0, ui_->elementList->currentRow());
  QColor chosen = QColorDialog::getColor(FromRgbValue(colours_[row]), this);
  if (!chosen.isValid()) return;
  colours_[row] = ToRgbValue(chosen);
  ShowColour();
}

void COptionsGeneralPage::Apply() {
  WriteProfileInt("Settings", "FontSize", ui_->fontSize->currentIndex());
  WriteProfileInt("Settings", "DblClkShowsProps", ui_->doubleClickProperties->isChecked() ? 1 : 0);
  WriteProfileInt("Settings", "HideUnnamedItems", ui_->hideUnnamed->isChecked() ? 1 : 0);
  WriteProfileInt("Settings", "ShowToolTips", ui_->showTooltips->isChecked() ? 1 : 0);
  WriteProfileInt("Display", "CustomCaptions", ui_->disableCustomCaptions->isChecked() ? 0 : 1);
  for (int i = 0; i < 4; ++i) WriteProfileInt("Display", kColourValues[i], colours_[i]);
}

}  // namespace rekkaapp
