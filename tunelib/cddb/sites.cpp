#include "tunelib/cddb/sites.h"

#include <string>

#include "tunelib/cddb/cddb_client.h"
#include "tunelib/cddb/field_scanner.h"
#include "tunelib/cddb/lookup.h"
#include "tunelib/cddb/native_reply.h"
#include "tunelib/cddb/reply_text.h"
#include "tunelib/cddb/server_tables.h"

namespace vantrel::cddb {
namespace {

// "%255[^ ] %d %255[^ ] %255[^ ] %1023[^\n\t\r]"
bool ScanSiteLine(std::string_view line, std::string* host, int* port, std::string* description) {
  FieldScanner scan(line);
  std::string latitude, longitude;
  if (!scan.Until(" ", 255, host) || (scan.SkipSpace(), !scan.Decimal(port))) return false;
  scan.SkipSpace();
  if (!scan.Until(" ", 255, &latitude)) return false;
  scan.SkipSpace();
  if (!scan.Until(" ", 255, &longitude)) return false;
  scan.SkipSpace();
  return scan.Until("\n\t\r", 1023, description);
}

}  // namespace

int StoreSitesReply(std::string_view text, ISettings* settings) {
  std::string_view rest = text;
  std::string_view line;
  if (!NextLine(&rest, &line)) return 0;
  int stored = 0;
  while (NextLine(&rest, &line)) {
    if (!line.empty() && line[0] == '.') break;
    std::string host, description;
    int port = 0;
    if (!ScanSiteLine(line, &host, &port, &description)) continue;
    settings->SetString(setting::kSites, std::to_string(stored),
                        ReplyFieldToUtf8(host) + "," + std::to_string(port) + "," +
                            ReplyFieldToUtf8(description));
    ++stored;
  }
  if (stored > 0) settings->SetInt(setting::kSites, "Count", stored);
  return stored;
}

HRESULT UpdateServerList(SitesContext* context) {
  std::string host = context->host.empty() ? SiteListServer().host : context->host;
  int port = context->port == 0 ? SiteListServer().port : context->port;
  HRESULT result = S_FALSE;
  try {
    CCddbClient client;
    client.SetAbortFlag(context->abort);
    client.SetTimeLimit(std::chrono::seconds(LookupTimeoutSeconds(*context->settings)));
    context->Status("Connecting to\n" + host);
    if (client.Connect(host, port)) {
      bool hello = false;
      if (!context->Aborted()) {
        context->Status("Saying hello");
        hello = client.Hello("TunebayUser", "localhost");
      }
      std::string text;
      if (hello && !context->Aborted()) {
        context->Status("Reading sites");
        if (client.Sites(&text) && StoreSitesReply(text, context->settings) > 0) {
          context->settings->SetInt(setting::kInternet, "SitesUpdated", 1);
          if (context->listUpdated) context->listUpdated();
          result = S_OK;
        }
      }
      context->Status("Quitting");
      QuitQuietly(&client);
    }
    context->Status("Disconnecting");
    client.Close();
  } catch (const CDDBException&) {
    result = E_FAIL;
  }
  return context->Aborted() ? E_ABORT : result;
}

}  // namespace vantrel::cddb
