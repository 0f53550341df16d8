#include "rekkaapp/properties/misc_page.h"

#include "ui_misc_page.h"

namespace rekkaapp {

namespace {

QString Hex8(uint32_t value) { return QString("%1").arg(value, 8, 16, QChar('0')).toUpper(); }

}  // namespace

CMiscPage::CMiscPage(const SheetContext* context, QWidget* parent)
    : CRecordPage("Status", context, parent), ui_(std::make_unique<Ui::MiscPage>()) {
  ui_->setupUi(this);
}

CMiscPage::~CMiscPage() = default;

void CMiscPage::Load() {
  ui_->discId->setText(Hex8(context().disc));
  const uint32_t mci = static_cast<uint32_t>(Int("MciId", 0));
  ui_->mciId->setText(mci == 0 ? QStringLiteral("N/A") : Hex8(mci));
}

}  // namespace rekkaapp
