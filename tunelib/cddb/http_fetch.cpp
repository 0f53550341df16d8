// The lookup worker over the web gateway: a query request, then a read
// request for the first match.
#include <chrono>
#include <string>

#include "tunelib/cddb/http_gateway.h"
#include "tunelib/cddb/http_transfer.h"
#include "tunelib/cddb/lookup.h"
#include "tunelib/cddb/match_copy.h"
#include "tunelib/cddb/native_reply.h"
#include "tunelib/cddb/server_tables.h"

namespace vantrel::cddb {
namespace {

// The host part of a site for the status text.
std::string SiteHost(std::string site) {
  for (const char* scheme : {"http://", "https://"}) {
    if (site.rfind(scheme, 0) == 0) site.erase(0, std::string(scheme).size());
  }
  return site.substr(0, site.find('/'));
}

// A reply cut at the cap keeps its complete lines only, as the native client
// keeps them: a line cut in two would read as damage.
HRESULT GetReply(const std::string& url, const HttpOptions& options, LookupContext* context,
                 std::string* body) {
  const HRESULT result = HttpGet(url, options, context->abort, body, &context->errorText);
  if (result == S_OK && body->size() >= options.maxBody) {
    const size_t end = body->rfind('\n');
    body->erase(end == std::string::npos ? 0 : end + 1);
  }
  return result;
}

}  // namespace

HttpOptions HttpOptionsFromSettings(const ISettings& settings, bool* proxy_missing) {
  HttpOptions options;
  options.timeoutSeconds = LookupTimeoutSeconds(settings);
  *proxy_missing = false;
  if (settings.GetInt(setting::kInternet, "UseProxy", 0) != 0) {
    std::string proxy = settings.GetString(setting::kInternet, "HTTPProxyName", "");
    *proxy_missing = proxy.empty();
    options.proxy = proxy + ":" + std::to_string(settings.GetInt(setting::kInternet, "HTTPProxyPort", 80));
  }
  return options;
}

namespace {

// Several matches (211): the one chosen replaces the first in *match.
// False when the person cancelled the choice.
bool TakeChosenMatch(LookupContext* context, const std::string& body, CddbMatch* match) {
  if (body.rfind("211", 0) != 0) return true;
  CddbMatch offered[kRoomForMatches];
  int count = 0;
  try {
    // A gateway may leave out the last line feed.
    count = ParseInexactMatches(body.back() == '\n' ? body : body + "\n", offered, kRoomForMatches);
  } catch (const CDDBException&) {
    count = 0;  // the first match, already parsed, stays
  }
  if (count <= 1) return true;
  const int pick = PickMatch(context, offered, count);
  if (pick < 0) return false;
  const int* offsets = match->frameOffsets;
  const int tracks = match->trackCount, seconds = match->discSeconds;
  *match = offered[pick];
  match->frameOffsets = offsets;
  match->trackCount = tracks;
  match->discSeconds = seconds;
  return true;
}

HRESULT Fetch(LookupContext* context, const std::string& email, CddbMatch* match) {
  const ISettings& settings = *context->settings;
  FillMatchFromDisc(context->disc, match);
  std::string site = settings.GetString(setting::kInternet, "HTTPSite", GatewayServers()[0].host);
  std::string path = settings.GetString(setting::kInternet, "HTTPPath", kDefaultGatewayPath);

  context->Status("Opening session");
  bool proxy_missing = false;
  HttpOptions options = HttpOptionsFromSettings(settings, &proxy_missing);
  if (proxy_missing) return kConnectionError;
  // The query and the read share the lookup's time limit.
  options.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  if (context->Aborted()) return E_ABORT;

  context->Status("Sending request to\n" + SiteHost(site));
  std::string body;
  HRESULT result = GetReply(GatewayUrl(site, BuildQueryRequest(path, *match, email)), options, context, &body);
  if (result != S_OK) return result;
  result = ParseHttpQueryReply(body, match);
  if (context->Aborted()) return E_ABORT;
  if (result != S_OK) return result;
  if (!TakeChosenMatch(context, body, match)) return E_ABORT;

  context->Status("Reading data");
  result = GetReply(GatewayUrl(site, BuildReadRequest(path, match->category, match->discId, email)), options,
                    context, &body);
  if (result != S_OK) return result;
  result = ParseHttpReadReply(body, match);
  if (result != S_OK) return result;
  return CopyMatchToDisc(*match, &context->disc);
}

}  // namespace

HRESULT FetchEntryOverHttp(LookupContext* context, const std::string& category, uint32_t disc_id) {
  const ISettings& settings = *context->settings;
  std::string email = settings.GetString(setting::kMail, "EmailAddress", "");
  if (email.empty()) return kNoEmailAddress;
  bool proxy_missing = false;
  HttpOptions options = HttpOptionsFromSettings(settings, &proxy_missing);
  if (proxy_missing) return kConnectionError;
  std::string site = settings.GetString(setting::kInternet, "HTTPSite", GatewayServers()[0].host);
  std::string path = settings.GetString(setting::kInternet, "HTTPPath", kDefaultGatewayPath);
  context->Status("Reading data");
  std::string body;
  HRESULT result =
      GetReply(GatewayUrl(site, BuildReadRequest(path, category, disc_id, email)), options, context, &body);
  CddbMatch match;
  match.category = category;
  match.discId = disc_id;
  match.trackCount = 101;  // room for every title; trimmed by the copy
  if (result == S_OK) result = ParseHttpReadReply(body, &match);
  if (result == S_OK) result = CopyEntryToDisc(std::move(match), &context->disc);
  return context->Aborted() ? E_ABORT : result;
}

HRESULT FetchOverHttp(LookupContext* context) {
  std::string email = context->settings->GetString(setting::kMail, "EmailAddress", "");
  if (email.empty()) return kNoEmailAddress;
  CddbMatch match;
  HRESULT result = Fetch(context, email, &match);
  CCddbClient::FreeMatches(&match, 1);
  if (context->Aborted()) {
    context->errorText.clear();
    return E_ABORT;
  }
  return result;
}

}  // namespace vantrel::cddb
