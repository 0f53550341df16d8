#include "tunebay/dialogs/options/general_pages.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSignalBlocker>

#include "platform/cdaudio/device_manager.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/dialogs/stored_values.h"
#include "tunebay/message_box.h"
#include "tunebay/registry_settings.h"
#include "tunebay/search_services.h"
#include "tunebay/upgrade_check.h"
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
constexpr char kEngineProperty[] = "engineId";
}  // namespace

CMailWebPage::CMailWebPage(const OptionsContext& context, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::MailWebPage>()) {
  ui_->setupUi(this);
  AddEngineButtons();
  Load();
  connect(ui_->port, &QSpinBox::valueChanged, this, [this] { SetModified(); });
  connect(ui_->engineCustom, &QRadioButton::toggled, this, &CMailWebPage::UpdateEngineEnables);
  MarkOnChange(this);
  TakeBaseline();
}

CMailWebPage::~CMailWebPage() = default;

void CMailWebPage::AddEngineButtons() {
  for (const SearchService& service : BuiltInSearchServices()) {
    auto* button = new CBkgndRadioButton(ui_->engineGroup);
    button->setText("&" + QString::fromStdString(service.name));
    button->setObjectName(QString::fromStdString("engine_" + service.id));
    button->setProperty(kEngineProperty, QString::fromStdString(service.id));
    ui_->engineList->addWidget(button);
  }
}

QRadioButton* CMailWebPage::engineButton(const std::string& id) const {
  return findChild<QRadioButton*>(QString::fromStdString("engine_" + id));
}

void CMailWebPage::Load() {
  ui_->server->setText(QString::fromStdString(catalogue()->GetString(kMail, "MailServer", "")));
  SetSpinValue(ui_->port, catalogue()->GetInt(kMail, "ServerPort", 25), 25);
  ui_->email->setText(QString::fromStdString(catalogue()->GetString(kMail, "EmailAddress", "")));
  // The engine that the search commands use, also when the setting is an
  // old index or a user-defined address that cannot be used.
  loaded_engine_ = WebSearchInForce(catalogue()).id;
  QRadioButton* engine = loaded_engine_ == kCustomEngineId ? ui_->engineCustom : engineButton(loaded_engine_);
  engine->setChecked(true);
  ui_->customName->setText(
      QString::fromStdString(catalogue()->GetString(kInternetSection, kCustomSearchNameKey, "")));
  ui_->customAddress->setText(
      QString::fromStdString(catalogue()->GetString(kInternetSection, kCustomSearchAddressKey, "")));
  loaded_lyrics_ = LyricsServiceInForce(catalogue());
  (loaded_lyrics_ == kLyricsByLrclib ? ui_->lyricsLrclib : ui_->lyricsWeb)->setChecked(true);
  UpdateEngineEnables();
}

void CMailWebPage::UpdateEngineEnables() {
  const bool custom = ui_->engineCustom->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(ui_->customName), static_cast<QWidget*>(ui_->customAddress),
                     static_cast<QWidget*>(ui_->customNameLabel), static_cast<QWidget*>(ui_->customAddressLabel),
                     static_cast<QWidget*>(ui_->customHint)}) {
    w->setEnabled(custom);
  }
}

std::string CMailWebPage::searchEngine() const {
  if (ui_->engineCustom->isChecked()) return kCustomEngineId;
  for (const SearchService& service : BuiltInSearchServices()) {
    if (engineButton(service.id)->isChecked()) return service.id;
  }
  return loaded_engine_;
}

std::string CMailWebPage::lyricsService() const {
  return ui_->lyricsLrclib->isChecked() ? kLyricsByLrclib : kLyricsByWebSearch;
}

bool CMailWebPage::ValidateEngine() {
  if (!ui_->engineCustom->isChecked()) return true;
  if (ui_->customName->text().trimmed().isEmpty()) {
    PlayerMessageBox(0, "Enter a name for your own search engine: it is shown in the Find menu.");
    ui_->customName->setFocus();
    return false;
  }
  const AddressCheck check = CheckSearchAddress(ui_->customAddress->text().trimmed().toStdString());
  if (check != AddressCheck::kUsable) {
    PlayerMessageBox(0, AddressCheckMessage(check));
    ui_->customAddress->setFocus();
    return false;
  }
  return true;
}

bool CMailWebPage::Validate() {
  if (!ValidateEngine()) return false;
  // Empty fields are the default: asked about only when the user edits them.
  if (Changed(ui_->server) && ui_->server->text().trimmed().isEmpty() &&
      PlayerMessageBox(0,
                       "Without a mail (SMTP) server you will not be able to send entries to the Internet CD "
                       "database.\n\nDo you want to continue?",
                       MessageButtons::kYesNo) != MessageAnswer::kYes) {
    ui_->server->setFocus();
    return false;
  }
  const QString email = ui_->email->text().trimmed();
  const std::string doubt =
      email.isEmpty() ? "Without an e-mail address you may not be allowed to use the Internet CD database."
                      : "\"" + email.toStdString() +
                            "\" does not look like an e-mail address. You may not be allowed to use the Internet CD "
                            "database.";
  if (Changed(ui_->email) && (email.isEmpty() || !email.contains('@')) &&
      PlayerMessageBox(0, doubt + "\n\nDo you want to continue?", MessageButtons::kYesNo) != MessageAnswer::kYes) {
    ui_->email->setFocus();
    return false;
  }
  return true;
}

void CMailWebPage::Apply() {
  if (Changed(ui_->server)) catalogue()->SetString(kMail, "MailServer", ui_->server->text().trimmed().toStdString());
  if (Changed(ui_->port)) catalogue()->SetInt(kMail, "ServerPort", ui_->port->value());
  if (Changed(ui_->email)) catalogue()->SetString(kMail, "EmailAddress", ui_->email->text().trimmed().toStdString());
  const std::string engine = searchEngine();
  // A user-defined engine is stored only once it is usable.
  if (engine == kCustomEngineId && !ValidateEngine()) return;
  if (engine == kCustomEngineId) {
    for (const auto& [key, field] : {std::pair{kCustomSearchNameKey, ui_->customName},
                                     std::pair{kCustomSearchAddressKey, ui_->customAddress}}) {
      const std::string text = field->text().trimmed().toStdString();
      if (text != catalogue()->GetString(kInternetSection, key, "")) catalogue()->SetString(kInternetSection, key, text);
    }
  }
  if (engine != loaded_engine_) catalogue()->SetString(kInternetSection, kWebSearchKey, engine);
  if (lyricsService() != loaded_lyrics_) catalogue()->SetString(kInternetSection, kLyricsServiceKey, lyricsService());
  loaded_engine_ = engine;
  loaded_lyrics_ = lyricsService();
  TakeBaseline();
}

// ---- Miscellaneous ----

CMiscPage::CMiscPage(const OptionsContext& context, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::MiscPage>()) {
  ui_->setupUi(this);
  Load();
  connect(ui_->autoCheckUpgrade, &QCheckBox::toggled, this, &CMiscPage::UpdateEnables);
  connect(ui_->feedAddress, &QLineEdit::textChanged, this, &CMiscPage::UpdateEnables);
  connect(ui_->days, &QSpinBox::valueChanged, this, [this] { SetModified(); });
  connect(ui_->checkNow, &QPushButton::clicked, this, &CMiscPage::CheckNow);
  MarkOnChange(this);
  TakeBaseline();
}

CMiscPage::~CMiscPage() = default;

void CMiscPage::Load() {
  ui_->databasePath->setText(QString::fromStdString(catalogue()->path()));
  ui_->runWizard->setChecked(GetRegistryInt("General", "RunWizard", 1) != 0);
  stored_auto_check_ = GetRegistryInt("General", "AutoCheckUpgrade", 1) != 0;
  ui_->feedAddress->setText(QString::fromStdString(GetRegistryString("General", kUpgradeFeedKey, kDefaultUpgradeFeed)));
  ui_->autoCheckUpgrade->setEnabled(true);
  ui_->autoCheckUpgrade->setChecked(stored_auto_check_);
  SetSpinValue(ui_->days, GetRegistryInt("General", "DaysBetweenChecks", 15), 15);
  UpdateEnables();
}

std::string CMiscPage::feed() const { return ui_->feedAddress->text().trimmed().toStdString(); }

// Without a feed there is nothing to check: the schedule is off and shown
// off, and the note says why.
void CMiscPage::UpdateEnables() {
  const bool has_feed = !feed().empty();
  ui_->feedNote->setVisible(!has_feed);
  if (!has_feed && ui_->autoCheckUpgrade->isEnabled()) {
    stored_auto_check_ = ui_->autoCheckUpgrade->isChecked();
    const QSignalBlocker quiet(ui_->autoCheckUpgrade);
    ui_->autoCheckUpgrade->setChecked(false);
  } else if (has_feed && !ui_->autoCheckUpgrade->isEnabled()) {
    const QSignalBlocker quiet(ui_->autoCheckUpgrade);
    ui_->autoCheckUpgrade->setChecked(stored_auto_check_);
  }
  ui_->autoCheckUpgrade->setEnabled(has_feed);
  ui_->days->setEnabled(has_feed && ui_->autoCheckUpgrade->isChecked());
  ui_->daysLabel->setEnabled(has_feed && ui_->autoCheckUpgrade->isChecked());
}

bool CMiscPage::ValidateFeed() {
  if (feed().empty() || CheckSearchAddress(feed() + "%s") == AddressCheck::kUsable) return true;
  PlayerMessageBox(0, "The release feed address must be a Web address that starts with http:// or https://, "
                      "without spaces or quotes.");
  ui_->feedAddress->setFocus();
  return false;
}

bool CMiscPage::Validate() { return !Changed(ui_->feedAddress) || ValidateFeed(); }

// Checking needs a feed: without one the user is asked for it; a new one
// typed here is kept, since the user asked to check with it.
void CMiscPage::CheckNow() {
  if (feed().empty()) {
    PlayerMessageBox(0, "Tunebay checks for upgrades at the address of a release feed, and none is set.\n"
                        "Enter the feed's address in \"Release feed address\", then press Check Now again.");
    ui_->feedAddress->setFocus();
    return;
  }
  if (!ValidateFeed()) return;
  if (feed() != GetRegistryString("General", kUpgradeFeedKey, kDefaultUpgradeFeed)) {
    SetRegistryString("General", kUpgradeFeedKey, feed());
  }
  context().Send(kMsgCheckUpgrade, 1);
}

void CMiscPage::Apply() {
  if (Changed(ui_->runWizard)) SetRegistryInt("General", "RunWizard", ui_->runWizard->isChecked());
  if (Changed(ui_->feedAddress)) {
    if (!ValidateFeed()) return;
    SetRegistryString("General", kUpgradeFeedKey, feed());
  }
  // Without a feed the stored schedule is left as it was.
  if (!feed().empty()) {
    if (Changed(ui_->autoCheckUpgrade)) SetRegistryInt("General", "AutoCheckUpgrade", ui_->autoCheckUpgrade->isChecked());
    if (Changed(ui_->days)) SetRegistryInt("General", "DaysBetweenChecks", ui_->days->value());
  }
  TakeBaseline();
}

}  // namespace tunebay::dialogs
