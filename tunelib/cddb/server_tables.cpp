#include "tunelib/cddb/server_tables.h"

#include <array>

#include "tunelib/cddb/field_scanner.h"

namespace vantrel::cddb {
namespace {

// Only servers that answer today. Of the old public CDDB network one
// service remains, reachable by the native protocol on port 8880 and by its
// HTTPS gateway; every other host of the old tables has gone, so a person is
// not offered them. A list fetched with "sites" replaces the native table.
constexpr std::array<NativeServer, 1> kNative = {{
    {"gnudb.gnudb.org", 8880, "Fremont, CA USA"},
}};

constexpr std::array<GatewayServer, 1> kGateway = {{
    {"https://gnudb.gnudb.org", "~cddb/cddb.cgi", "Fremont, CA USA"},
}};

void SelectHost(ServerChoices* choices, const std::string& host) {
  choices->selected = 0;
  for (size_t i = 0; i < choices->entries.size(); ++i) {
    if (choices->entries[i].host == host) choices->selected = static_cast<int>(i);
  }
}

}  // namespace

std::span<const NativeServer> NativeServers() { return kNative; }
std::span<const GatewayServer> GatewayServers() { return kGateway; }
const NativeServer& SiteListServer() { return kNative[0]; }

bool ParseSiteEntry(const std::string& entry, ServerChoice* out) {
  FieldScanner scan(entry);
  if (!scan.Until(",", 255, &out->host) || !scan.Literal(',') || !scan.Decimal(&out->port) ||
      !scan.Literal(',') || !scan.Until("\n", 255, &out->label)) {
    return false;
  }
  return true;
}

ServerChoices NativeServerChoices(const ISettings& settings, const std::string& current_host) {
  ServerChoices choices;
  if (settings.GetInt(setting::kInternet, "SitesUpdated", 0) != 0) {
    choices.fetched = true;
    int count = settings.GetInt(setting::kSites, "Count", 0);
    for (int n = 0; n < count && choices.fetched; ++n) {
      ServerChoice entry;
      entry.index = n;
      if (ParseSiteEntry(settings.GetString(setting::kSites, std::to_string(n), ""), &entry)) {
        choices.entries.push_back(std::move(entry));
      } else {
        choices.fetched = false;
      }
    }
    if (choices.entries.empty()) choices.fetched = false;
    if (!choices.fetched) choices.entries.clear();
  }
  if (!choices.fetched) {
    for (size_t i = 0; i < kNative.size(); ++i) {
      choices.entries.push_back(
          {kNative[i].host, kNative[i].port, "", kNative[i].label, static_cast<int>(i)});
    }
  }
  SelectHost(&choices, current_host);
  return choices;
}

ServerChoices GatewayChoices(const std::string& current_host) {
  ServerChoices choices;
  for (size_t i = 0; i < kGateway.size(); ++i) {
    choices.entries.push_back(
        {kGateway[i].host, 0, kGateway[i].path, kGateway[i].label, static_cast<int>(i)});
  }
  SelectHost(&choices, current_host);
  return choices;
}

}  // namespace vantrel::cddb
