#include "tunebay/firststart/default_player_dialog.h"

#include <QStyle>

#include "tunebay/registry_settings.h"
#include "tunelib/kit/shell/shell_integration.h"
#include "ui_default_player_dialog.h"

namespace tunebay {

CDefaultPlayerDlg::CDefaultPlayerDlg(QWidget* parent)
    : CBkgndDialog(parent), ui_(std::make_unique<Ui::DefaultPlayerDialog>()) {
  ui_->setupUi(this);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  ui_->icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
  connect(ui_->yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->no, &QPushButton::clicked, this, &QDialog::reject);
}

CDefaultPlayerDlg::~CDefaultPlayerDlg() = default;

DefaultPlayerAnswer CDefaultPlayerDlg::Ask() {
  DefaultPlayerAnswer answer;
  answer.yes = exec() == QDialog::Accepted;
  answer.do_not_ask = ui_->dontAsk->isChecked();
  return answer;
}

void ApplyDefaultPlayerAnswer(const DefaultPlayerAnswer& answer) {
  if (answer.yes) {
    RegisterPlayCommands(kPlayerThisProgram);
    SetRegistryInt("General", "DefPlayer", kPlayerThisProgram);
    SetRegistryInt("General", "CheckIfDefault", 1);
  } else if (answer.do_not_ask) {
    SetRegistryInt("General", "CheckIfDefault", 0);
  }
}

void AskDefaultPlayerAtStart() {
  if (IsDefaultCdPlayer()) return;
  CDefaultPlayerDlg dialog;
  ApplyDefaultPlayerAnswer(dialog.Ask());
}

}  // namespace tunebay
