// The "Internet" page: automatic lookups, the native server or the HTTP
// gateway, the proxy, and the update of the native server list from the
// site-list server.
#pragma once

#include <memory>
#include <string>

#include "platform/com/hresult.h"
#include "tunebay/dialogs/internet/catalogue_settings.h"
#include "tunebay/dialogs/options_page.h"
#include "tunelib/cddb/server_tables.h"

namespace Ui {
class InternetPage;
}

namespace tunebay::dialogs {

// Whether a proxy host is a host name, an IPv4 address or a bracketed IPv6
// address.
bool IsProxyHost(const QString& text);

class CInternetPage : public COptionsPage {
  Q_OBJECT

 public:
  explicit CInternetPage(const OptionsContext& context, QWidget* parent = nullptr);
  ~CInternetPage() override;
  void Load() override;
  // Refuses a proxy without a host.
  bool Validate() override;
  void Apply() override;

  // "&Update Lists...": fetches the server list in a worker, waited for in
  // the connection window shown modally (a progress window where there is
  // none); the worker writes into a copy of the settings,
  // which is stored here afterwards. A failure (no connection included) is
  // told in a message. Returns the update's result.
  HRESULT UpdateLists();
  // The site-list server to ask instead of the built-in one (tests).
  void SetSiteListServer(std::string host, int port) {
    sites_host_ = std::move(host);
    sites_port_ = port;
  }
  Ui::InternetPage* ui() const { return ui_.get(); }

 private:
  void FillNativeServers();
  void FillGateways();
  void UpdateEnables();
  // The proxy box, host or port was edited.
  bool proxyChanged() const;
  HRESULT FinishUpdate(HRESULT result, const vantrel::cddb::MemorySettings& copy);

  std::unique_ptr<Ui::InternetPage> ui_;
  CatalogueSettings settings_;
  vantrel::cddb::ServerChoices native_;
  vantrel::cddb::ServerChoices gateways_;
  std::string sites_host_;
  int sites_port_ = 0;
};

}  // namespace tunebay::dialogs
