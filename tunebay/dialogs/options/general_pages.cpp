#include "tunebay/dialogs/options/general_pages.h"

#include <QFileDialog>
#include <QFileInfo>

#include "platform/cdaudio/device_manager.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/dialogs/stored_values.h"
#include "tunebay/message_box.h"
#include "tunebay/registry_settings.h"
#include "ui_mail_web_page.h"
#include "ui_misc_page.h"
#include "ui_system_page.h"

namespace tunebay::dialogs {

namespace {

constexpr char kSystem[] = "System";
constexpr int kPlayerOwn = 0, kPlayerSystem = 1, kPlayerCustom = 2;

std::vector<std::string> DriveTableLetters() {
  std::vector<std::string> letters;
  for (const auto& entry : vantrel::cdaudio::DeviceManager::Instance().drives().Entries()) {
    letters.push_back(std::string(1, static_cast<char>('A' + entry.number)) + ":");
  }
  return letters;
}

void MarkOnChange(CBkgndPropertyPage* page) {
  for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
    if (b->isCheckable()) QObject::connect(b, &QAbstractButton::toggled, page, [page] { page->SetModified(); });
  }
  for (QLineEdit* e : page->findChildren<QLineEdit*>()) {
    QObject::connect(e, &QLineEdit::textEdited, page, [page] { page->SetModified(); });
  }
}

}  // namespace

// ---- System ----

CSystemPage::CSystemPage(const OptionsContext& context, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::SystemPage>()) {
  ui_->setupUi(this);
  Load();
  for (QRadioButton* r : {static_cast<QRadioButton*>(ui_->playerOwn), static_cast<QRadioButton*>(ui_->playerSystem),
                          static_cast<QRadioButton*>(ui_->playerCustom)}) {
    connect(r, &QRadioButton::toggled, this, &CSystemPage::UpdateEnables);
  }
  connect(ui_->browse, &QPushButton::clicked, this, &CSystemPage::Browse);
  connect(ui_->drive, &QComboBox::activated, this, [this] { SetModified(); });
  MarkOnChange(this);
  TakeBaseline();
}

CSystemPage::~CSystemPage() = default;

void CSystemPage::Load() {
  const std::vector<std::string> letters = context().cd_drives ? context().cd_drives() : DriveTableLetters();
  const std::string current = catalogue()->GetString("General", "Drive", "");
  ui_->drive->clear();
  for (const std::string& letter : letters) {
    ui_->drive->addItem(QString::fromStdString(letter));
    if (letter == current) ui_->drive->setCurrentIndex(ui_->drive->count() - 1);
  }
  const ShellHooks& shell = context().shell;
  ui_->autoPlay->setChecked(shell.autoplay_enabled && shell.autoplay_enabled());
  ui_->autoPlay->setEnabled(static_cast<bool>(shell.set_autoplay));
  ui_->runOnStartup->setChecked(shell.runs_at_startup && shell.runs_at_startup());
  ui_->runOnStartup->setEnabled(static_cast<bool>(shell.set_run_at_startup));
  ui_->releaseDevice->setChecked(catalogue()->GetInt(kSystem, "ReleaseDevice", 0) != 0);
  ui_->checkIfDefault->setChecked(GetRegistryInt("General", "CheckIfDefault", 1) != 0);
  const int kind = GetRegistryInt("General", "DefPlayer", kPlayerOwn);
  (kind == kPlayerCustom ? ui_->playerCustom : kind == kPlayerSystem ? ui_->playerSystem : ui_->playerOwn)
      ->setChecked(true);
  ui_->commandLine->setText(QString::fromStdString(GetRegistryString("General", "PlayerCmdLine", "")));
  UpdateEnables();
}

int CSystemPage::playerKind() const {
  return ui_->playerCustom->isChecked() ? kPlayerCustom : ui_->playerSystem->isChecked() ? kPlayerSystem : kPlayerOwn;
}

void CSystemPage::UpdateEnables() {
  const bool custom = ui_->playerCustom->isChecked();
  ui_->commandLine->setEnabled(custom);
  ui_->browse->setEnabled(custom);
}

void CSystemPage::Browse() {
  const QString file = QFileDialog::getOpenFileName(this, "Browse", ui_->commandLine->text(), "All Files (*)");
  if (file.isEmpty() || !QFileInfo(file).isExecutable()) return;
  ui_->commandLine->setText(file);
  SetModified();
}

bool CSystemPage::playerChanged() const {
  return AnyChanged({ui_->playerOwn, ui_->playerSystem, ui_->playerCustom, ui_->commandLine});
}

bool CSystemPage::Validate() {
  if (playerChanged() && playerKind() == kPlayerCustom && ui_->commandLine->text().trimmed().isEmpty()) {
    PlayerMessageBox(0, "Command line required.");
    ui_->commandLine->setFocus();
    return false;
  }
  return true;
}

void CSystemPage::Apply() {
  if (!Validate()) return;
  // The desktop's handlers are someone else's choice until the user picks
  // a player here.
  if (Changed(ui_->drive)) catalogue()->SetString("General", "Drive", ui_->drive->currentText().toStdString());
  const ShellHooks& shell = context().shell;
  // Playing audio CDs on their own needs a registered player.
  if (playerChanged() || (Changed(ui_->autoPlay) && ui_->autoPlay->isChecked())) {
    const int kind = playerKind();
    SetRegistryInt("General", "DefPlayer", kind);
    const std::string command_line = ui_->commandLine->text().trimmed().toStdString();
    if (kind == kPlayerCustom) SetRegistryString("General", "PlayerCmdLine", command_line);
    if (shell.register_player) shell.register_player(kind, command_line);
  }
  if (shell.set_autoplay && Changed(ui_->autoPlay)) shell.set_autoplay(ui_->autoPlay->isChecked());
  if (shell.set_run_at_startup && Changed(ui_->runOnStartup)) shell.set_run_at_startup(ui_->runOnStartup->isChecked());
  if (Changed(ui_->checkIfDefault)) SetRegistryInt("General", "CheckIfDefault", ui_->checkIfDefault->isChecked());
  if (Changed(ui_->releaseDevice)) {
    catalogue()->SetInt(kSystem, "ReleaseDevice", ui_->releaseDevice->isChecked());
    context().Send(kMsgReloadSystem);
  }
  TakeBaseline();
}

// ---- Mail && Web ----

namespace {
constexpr char kMail[] = "Mail";
constexpr int kEngineShownByDefault = 7;
}  // namespace

CMailWebPage::CMailWebPage(const OptionsContext& context, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::MailWebPage>()) {
  ui_->setupUi(this);
  Load();
  connect(ui_->port, &QSpinBox::valueChanged, this, [this] { SetModified(); });
  MarkOnChange(this);
  TakeBaseline();
}

CMailWebPage::~CMailWebPage() = default;

void CMailWebPage::Load() {
  ui_->server->setText(QString::fromStdString(catalogue()->GetString(kMail, "MailServer", "")));
  SetSpinValue(ui_->port, catalogue()->GetInt(kMail, "ServerPort", 25), 25);
  ui_->email->setText(QString::fromStdString(catalogue()->GetString(kMail, "EmailAddress", "")));
  const int engine = catalogue()->GetInt("Internet", "SearchEngine", kEngineShownByDefault);
  if (auto* radio = findChild<QRadioButton*>(QString("engine%1").arg(engine))) radio->setChecked(true);
}

int CMailWebPage::searchEngine() const {
  for (int i = 0; i < 8; ++i) {
    if (findChild<QRadioButton*>(QString("engine%1").arg(i))->isChecked()) return i;
  }
  return kEngineShownByDefault;
}

bool CMailWebPage::Validate() {
  // Empty fields are the default: asked about only when the user edits them.
  if (Changed(ui_->server) && ui_->server->text().trimmed().isEmpty() &&
      PlayerMessageBox(0,
                       "If you leave SMTP server name blank, you will not be able to submit entries to the Internet "
                       "CD database.\nDo you want to continue?",
                       MessageButtons::kYesNo) != MessageAnswer::kYes) {
    ui_->server->setFocus();
    return false;
  }
  const QString email = ui_->email->text().trimmed();
  if (Changed(ui_->email) && (email.isEmpty() || !email.contains('@')) &&
      PlayerMessageBox(0,
                       "Invalid e-mail address. You may not be allowed to use the Internet CD database.\nDo you want "
                       "to continue?",
                       MessageButtons::kYesNo) != MessageAnswer::kYes) {
    ui_->email->setFocus();
    return false;
  }
  return true;
}

void CMailWebPage::Apply() {
  if (Changed(ui_->server)) catalogue()->SetString(kMail, "MailServer", ui_->server->text().trimmed().toStdString());
  if (Changed(ui_->port)) catalogue()->SetInt(kMail, "ServerPort", ui_->port->value());
  if (Changed(ui_->email)) catalogue()->SetString(kMail, "EmailAddress", ui_->email->text().trimmed().toStdString());
  bool engine_changed = false;
  for (QRadioButton* radio : findChildren<QRadioButton*>()) engine_changed = engine_changed || Changed(radio);
  if (engine_changed) catalogue()->SetInt("Internet", "SearchEngine", searchEngine());
  TakeBaseline();
}

// ---- Miscellaneous ----

CMiscPage::CMiscPage(const OptionsContext& context, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::MiscPage>()) {
  ui_->setupUi(this);
  Load();
  connect(ui_->autoCheckUpgrade, &QCheckBox::toggled, this, &CMiscPage::UpdateEnables);
  connect(ui_->days, &QSpinBox::valueChanged, this, [this] { SetModified(); });
  connect(ui_->checkNow, &QPushButton::clicked, this, [this] { this->context().Send(kMsgCheckUpgrade, 1); });
  MarkOnChange(this);
  TakeBaseline();
}

CMiscPage::~CMiscPage() = default;

void CMiscPage::Load() {
  ui_->databasePath->setText(QString::fromStdString(catalogue()->path()));
  ui_->runWizard->setChecked(GetRegistryInt("General", "RunWizard", 1) != 0);
  ui_->autoCheckUpgrade->setChecked(GetRegistryInt("General", "AutoCheckUpgrade", 1) != 0);
  SetSpinValue(ui_->days, GetRegistryInt("General", "DaysBetweenChecks", 15), 15);
  UpdateEnables();
}

void CMiscPage::UpdateEnables() {
  ui_->days->setEnabled(ui_->autoCheckUpgrade->isChecked());
  ui_->daysLabel->setEnabled(ui_->autoCheckUpgrade->isChecked());
}

void CMiscPage::Apply() {
  if (Changed(ui_->runWizard)) SetRegistryInt("General", "RunWizard", ui_->runWizard->isChecked());
  if (Changed(ui_->autoCheckUpgrade)) SetRegistryInt("General", "AutoCheckUpgrade", ui_->autoCheckUpgrade->isChecked());
  if (Changed(ui_->days)) SetRegistryInt("General", "DaysBetweenChecks", ui_->days->value());
  TakeBaseline();
}

}  // namespace tunebay::dialogs
