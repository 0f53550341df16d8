#include "tunebay/dialogs/internet/internet_page.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>

#include <atomic>
#include <thread>

#include "tunebay/acquisition.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/dialogs/stored_values.h"
#include "tunebay/message_box.h"
#include "tunebay/player_wnd.h"
#include "tunelib/cddb/lookup.h"
#include "tunelib/cddb/lookup_threads.h"
#include "tunelib/cddb/sites.h"
#include "ui_internet_page.h"

namespace tunebay::dialogs {

namespace cddb = vantrel::cddb;

namespace {

constexpr char kInternet[] = "Internet";

// A stored server the list does not hold (the user's own, or one of an
// older list) is offered as an entry of its own, selected, so that it stays.
void KeepStoredServer(cddb::ServerChoices* choices, cddb::ServerChoice stored) {
  if (stored.host.empty()) return;
  for (size_t i = 0; i < choices->entries.size(); ++i) {
    if (choices->entries[i].host == stored.host) return;
  }
  stored.index = static_cast<int>(choices->entries.size());
  choices->entries.push_back(std::move(stored));
  choices->selected = static_cast<int>(choices->entries.size()) - 1;
}

QString ChoiceText(const cddb::ServerChoice& choice) {
  if (!choice.label.empty()) return QString::fromStdString(choice.Display());
  return choice.port > 0 ? QStringLiteral("%1:%2").arg(QString::fromStdString(choice.host)).arg(choice.port)
                         : QString::fromStdString(choice.host + choice.path);
}

void FillCombo(QComboBox* combo, const cddb::ServerChoices& choices) {
  combo->clear();
  for (const cddb::ServerChoice& choice : choices.entries) combo->addItem(ChoiceText(choice));
  combo->setCurrentIndex(choices.entries.empty() ? -1 : choices.selected);
}

// What the worker and the page share: the worker may outlive a cancelled
// wait. The two window pointers are used on the user-interface thread only
// (the worker posts to the application object, which outlives both).
struct UpdateRun {
  std::atomic<bool> abort{false};
  cddb::MemorySettings copy;
  HRESULT result = E_ABORT;
  QPointer<QProgressDialog> progress;
  QPointer<QEventLoop> wait;
};

// The update in the connection window, shown modally.
HRESULT RunUpdateIn(LookupPresenter* presenter, const std::shared_ptr<UpdateRun>& run, const std::string& host,
                    int port) {
  // The worker writes into the run's copy, which outlives a cancelled wait;
  // it is read here only once the worker has reported back.
  auto fetch = [run, host, port](cddb::LookupContext* context) {
    cddb::SitesContext sites;
    sites.settings = &run->copy;
    sites.abort = context->abort;
    sites.host = host;
    sites.port = port;
    sites.setStatus = context->setStatus;
    return cddb::UpdateServerList(&sites);
  };
  AcquisitionRunner runner(cddb::MemorySettings(), DiscTable(), fetch);
  return RunLookupModally(&runner, presenter, QStringLiteral("Updating site list"));
}

}  // namespace

CInternetPage::CInternetPage(const OptionsContext& context, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::InternetPage>()), settings_(context.catalogue) {
  ui_->setupUi(this);
  Load();
  for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui_->native), static_cast<QAbstractButton*>(ui_->http),
                             static_cast<QAbstractButton*>(ui_->useProxy)}) {
    connect(b, &QAbstractButton::toggled, this, [this] { UpdateEnables(); });
  }
  for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
    if (b->isCheckable()) connect(b, &QAbstractButton::toggled, this, [this] { SetModified(); });
  }
  connect(ui_->proxyName, &QLineEdit::textEdited, this, [this] { SetModified(); });
  connect(ui_->proxyPort, &QSpinBox::valueChanged, this, [this] { SetModified(); });
  for (QComboBox* combo : {ui_->nativeServer, ui_->httpServer}) {
    connect(combo, &QComboBox::activated, this, [this] { SetModified(); });
  }
  connect(ui_->updateLists, &QPushButton::clicked, this, [this] { UpdateLists(); });
  TakeBaseline();
}

CInternetPage::~CInternetPage() = default;

void CInternetPage::Load() {
  CatalogueAccess* c = catalogue();
  ui_->alwaysConnect->setChecked(c->GetInt(kInternet, "AlwaysConnect", 1) != 0);
  (c->GetInt(kInternet, "Protocol", cddb::kDefaultProtocol) == 1 ? ui_->http : ui_->native)->setChecked(true);
  const bool proxy = c->GetInt(kInternet, "UseProxy", 0) != 0;
  ui_->useProxy->setChecked(proxy);
  ui_->proxyPort->setValue(80);
  if (proxy) {
    ui_->proxyName->setText(QString::fromStdString(c->GetString(kInternet, "HTTPProxyName", "")));
    SetSpinValue(ui_->proxyPort, c->GetInt(kInternet, "HTTPProxyPort", 80), 80);
  }
  FillNativeServers();
  FillGateways();
  UpdateEnables();
}

void CInternetPage::FillNativeServers() {
  const std::string stored = catalogue()->GetString(kInternet, "CDDBSite", "");
  native_ = cddb::NativeServerChoices(settings_, stored.empty() ? cddb::NativeServers()[0].host : stored);
  KeepStoredServer(&native_, {stored, catalogue()->GetInt(kInternet, "CDDBPort", 8880), "",
                              catalogue()->GetString(kInternet, "CDDBLocation", ""), 0});
  FillCombo(ui_->nativeServer, native_);
}

void CInternetPage::FillGateways() {
  const std::string stored = catalogue()->GetString(kInternet, "HTTPSite", "");
  gateways_ = cddb::GatewayChoices(stored.empty() ? cddb::GatewayServers()[0].host : stored);
  KeepStoredServer(&gateways_, {stored, 0, catalogue()->GetString(kInternet, "HTTPPath", ""),
                                catalogue()->GetString(kInternet, "HTTPLocation", ""), 0});
  FillCombo(ui_->httpServer, gateways_);
}

void CInternetPage::UpdateEnables() {
  const bool native = ui_->native->isChecked();
  ui_->nativeServer->setEnabled(native);
  ui_->nativeLabel->setEnabled(native);
  ui_->httpServer->setEnabled(!native);
  ui_->httpLabel->setEnabled(!native);
  const bool proxy = ui_->useProxy->isChecked();
  ui_->proxyName->setEnabled(proxy);
  ui_->proxyPort->setEnabled(proxy);
  ui_->proxyPortLabel->setEnabled(proxy);
}

HRESULT CInternetPage::UpdateLists() {
  auto run = std::make_shared<UpdateRun>();
  run->copy.SetInt(kInternet, cddb::setting::kTimeoutKey,
                   catalogue()->GetInt(kInternet, cddb::setting::kTimeoutKey, cddb::setting::kTimeoutDefault));
  LookupPresenter* presenter = context().engine ? context().engine->lookupPresenter() : nullptr;
  if (presenter) return FinishUpdate(RunUpdateIn(presenter, run, sites_host_, sites_port_), run->copy);
  QProgressDialog progress("Connecting...", "Cancel", 0, 0, this);
  progress.setWindowTitle("Updating site list");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  QEventLoop wait;
  run->progress = &progress;
  run->wait = &wait;
  connect(&progress, &QProgressDialog::canceled, &wait, [run, &wait] {
    run->abort = true;
    wait.quit();
  });
  cddb::StartLookupThread([run, host = sites_host_, port = sites_port_] {
    cddb::SitesContext sites;
    sites.settings = &run->copy;
    sites.abort = &run->abort;
    sites.host = host;
    sites.port = port;
    sites.setStatus = [run](std::string_view text) {
      QMetaObject::invokeMethod(qApp, [run, line = QString::fromUtf8(text.data(), static_cast<int>(text.size()))] {
        if (run->progress) run->progress->setLabelText(line);
      });
    };
    const HRESULT result = cddb::UpdateServerList(&sites);
    QMetaObject::invokeMethod(qApp, [run, result] {
      run->result = result;
      if (run->wait) run->wait->quit();
    });
  });
  progress.show();
  wait.exec();
  progress.hide();
  // A cancelled update ends on its own; it touches only the shared run.
  if (run->abort) return E_ABORT;
  return FinishUpdate(run->result, run->copy);
}

HRESULT CInternetPage::FinishUpdate(HRESULT result, const cddb::MemorySettings& copy) {
  if (result == E_FAIL) {
    PlayerMessageBox(0, cddb::LookupResultMessage(E_FAIL, ""));
    return E_FAIL;
  }
  if (result == S_FALSE) {
    // No connection, or a server with nothing to give: say so, the list stays.
    PlayerMessageBox(0, "The site list could not be updated: the server could not be reached or sent no sites.\n"
                        "The list stays as it was. Check the connection settings and try again.");
    return S_FALSE;
  }
  if (result == S_OK) {
    settings_.WriteBack(copy);
    FillNativeServers();
  }
  return result;
}

bool IsProxyHost(const QString& text) {
  // A host name or address only: the port has its own field, and anything
  // else would change what the HTTP library is told to connect to.
  static const QRegularExpression host(QStringLiteral("^([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?\\.)*"
                                                      "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?$|^\\[[0-9A-Fa-f:.]+\\]$"));
  return text.size() <= 253 && host.match(text).hasMatch();
}

bool CInternetPage::proxyChanged() const { return AnyChanged({ui_->useProxy, ui_->proxyName, ui_->proxyPort}); }

bool CInternetPage::Validate() {
  if (proxyChanged() && ui_->useProxy->isChecked() && !IsProxyHost(ui_->proxyName->text().trimmed())) {
    PlayerMessageBox(0, "Invalid proxy address");
    ui_->proxyName->setFocus();
    return false;
  }
  return true;
}

void CInternetPage::Apply() {
  if (!Validate()) return;
  CatalogueAccess* c = catalogue();
  if (Changed(ui_->useProxy)) c->SetInt(kInternet, "UseProxy", ui_->useProxy->isChecked());
  if (proxyChanged()) {
    c->SetInt(kInternet, "HTTPProxyPort", ui_->proxyPort->value());
    c->SetString(kInternet, "HTTPProxyName", ui_->proxyName->text().trimmed().toStdString());
  }
  if (Changed(ui_->alwaysConnect)) c->SetInt(kInternet, "AlwaysConnect", ui_->alwaysConnect->isChecked());
  if (AnyChanged({ui_->http, ui_->native})) c->SetInt(kInternet, "Protocol", ui_->http->isChecked() ? 1 : 0);
  const int gateway = ui_->httpServer->currentIndex();
  if (Changed(ui_->httpServer) && gateway >= 0 && gateway < static_cast<int>(gateways_.entries.size())) {
    const cddb::ServerChoice& row = gateways_.entries[gateway];
    c->SetString(kInternet, "HTTPSite", row.host);
    c->SetString(kInternet, "HTTPPath", row.path);
    c->SetString(kInternet, "HTTPLocation", row.label);
  }
  const int server = ui_->nativeServer->currentIndex();
  if (Changed(ui_->nativeServer) && server >= 0 && server < static_cast<int>(native_.entries.size())) {
    const cddb::ServerChoice& row = native_.entries[server];
    c->SetString(kInternet, "CDDBSite", row.host);
    c->SetInt(kInternet, "CDDBPort", row.port);
    c->SetString(kInternet, "CDDBLocation", row.label);
  }
  TakeBaseline();
}

}  // namespace tunebay::dialogs
