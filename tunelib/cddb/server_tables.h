// The built-in CDDB server tables, the site-list server and the choices the
// Internet options page offers (built-in rows, or the list fetched into
// section "CDDBSites").
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tunelib/cddb/cddb_settings.h"

namespace vantrel::cddb {

struct NativeServer {
  const char* host;
  int port;
  const char* label;
};

struct GatewayServer {
  const char* host;  // a host name, or a full https:// address
  const char* path;
  const char* label;
};

// The servers that exist today (one row each); the gateway is the default.
std::span<const NativeServer> NativeServers();
std::span<const GatewayServer> GatewayServers();
const NativeServer& SiteListServer();

inline constexpr int kDefaultNativePort = 8880;
// "Protocol" when unset: the HTTPS gateway, which passes firewalls and proxies.
inline constexpr int kDefaultProtocol = 1;
inline constexpr const char* kDefaultGatewayPath = "~cddb/cddb.cgi";

struct ServerChoice {
  std::string host;
  int port = 0;       // native servers
  std::string path;   // gateways
  std::string label;  // built-in label or fetched description
  int index = 0;      // row or entry number
  // "%s (%s)": host and label.
  std::string Display() const { return host + " (" + label + ")"; }
};

struct ServerChoices {
  std::vector<ServerChoice> entries;
  int selected = 0;
  bool fetched = false;  // entries come from the fetched list
};

// The fetched list when "SitesUpdated" is set and every entry of it parses,
// else the built-in table; the entry whose host is `current_host` (the last
// of several) is selected, else the first.
ServerChoices NativeServerChoices(const ISettings& settings, const std::string& current_host);
ServerChoices GatewayChoices(const std::string& current_host);

// One stored entry "host,port,description"; false unless all three parse.
bool ParseSiteEntry(const std::string& entry, ServerChoice* out);

}  // namespace vantrel::cddb
