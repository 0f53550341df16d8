#include "tunelib/cddb/server_tables.h"

#include <array>

#include "tunelib/cddb/field_scanner.h"

namespace vantrel::cddb {
namespace {

// Row 0 and the site-list server are the public server that answers today;
// the other rows keep their places and labels, with hosts that never resolve
// until a fetched list replaces the table.
constexpr std::array<NativeServer, 31> kNative = {{
    {"gnudb.gnudb.org", 8880, "Fremont, CA USA"},
    {"spokane.cddb.invalid", 888, "Spokane, WA USA"},
    {"santarosa.cddb.invalid", 888, "Santa Rosa, CA USA"},
    {"chapelhill.cddb.invalid", 888, "Chapel Hill, NC USA"},
    {"austin.cddb.invalid", 888, "Austin, TX USA"},
    {"goshen.cddb.invalid", 888, "Goshen, IN USA"},
    {"hanover.cddb.invalid", 888, "Hanover, NH USA"},
    {"tampere.cddb.invalid", 888, "Tampere, Finland"},
    {"sheffield.cddb.invalid", 888, "Sheffield, UK"},
    {"budapest.cddb.invalid", 888, "Budapest, Hungary"},
    {"moscow.cddb.invalid", 888, "Moscow, Russia"},
    {"pretoria.cddb.invalid", 888, "Pretoria, South Africa"},
    {"palmerston.cddb.invalid", 888, "Palmerston North, New Zealand"},
    {"buenosaires.cddb.invalid", 888, "Buenos Aires, Argentina (unofficial)"},
    {"montreal.cddb.invalid", 888, "Montreal, Canada (unofficial)"},
    {"mcallen.cddb.invalid", 888, "McAllen, TX USA (unofficial)"},
    {"scottsdale.cddb.invalid", 888, "Scottsdale, AZ USA (unofficial)"},
    {"ljubljana.cddb.invalid", 888, "Ljubljana, Slovenia (unofficial)"},
    {"calgary.cddb.invalid", 888, "Calgary, Canada (unofficial)"},
    {"milan1.cddb.invalid", 888, "Milan, Italy (unofficial)"},
    {"milan2.cddb.invalid", 888, "Milan, Italy (unofficial)"},
    {"bethesda.cddb.invalid", 888, "Bethesda, MD USA (unofficial)"},
    {"norman.cddb.invalid", 888, "Norman, OK USA (unofficial)"},
    {"telaviv.cddb.invalid", 888, "Tel Aviv, Israel (unofficial)"},
    {"pretoria2.cddb.invalid", 888, "Pretoria, South Africa (unofficial)"},
    {"orono.cddb.invalid", 888, "Orono, ME USA (unofficial)"},
    {"zagreb.cddb.invalid", 888, "Zagreb, Croatia (unofficial)"},
    {"wollongong.cddb.invalid", 888, "Wollongong, Australia (unofficial)"},
    {"columbus.cddb.invalid", 888, "Columbus, OH USA (unofficial)"},
    {"annarbor.cddb.invalid", 888, "Ann Arbor, MI USA (unofficial)"},
    {"bozen.cddb.invalid", 888, "Bozen, Italy (unofficial)"},
}};

constexpr std::array<GatewayServer, 12> kGateway = {{
    {"https://gnudb.gnudb.org", "~cddb/cddb.cgi", "Fremont, CA USA"},
    {"spokane.cddb.invalid", "~cddb/cddb.cgi", "Spokane, WA USA"},
    {"santarosa.cddb.invalid", "~cddb/cddb.cgi", "Santa Rosa, CA USA"},
    {"austin.cddb.invalid", "~cddb/cddb.cgi", "Austin, TX USA"},
    {"hanover.cddb.invalid", "~cddb/cddb.cgi", "Hanover, NH USA"},
    {"tampere.cddb.invalid", "~cddb/cddb.cgi", "Tampere, Finland"},
    {"budapest.cddb.invalid", "~cddb/cddb.cgi", "Budapest, Hungary"},
    {"pretoria.cddb.invalid", "~cddb/cddb.cgi", "Pretoria, South Africa"},
    {"palmerston.cddb.invalid", "~cddb/cddb.cgi", "Palmerstown North, New Zealand"},
    {"milan1.cddb.invalid", "~cddb/cddb.cgi", "Milan, Italy (unofficial)"},
    {"milan2.cddb.invalid", "cgi-bin/cddb.cgi", "Milan, Italy (unofficial)"},
    {"bethesda.cddb.invalid", "cgi-bin/cddb.cgi", "Bethesda, MD USA (unofficial)"},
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
