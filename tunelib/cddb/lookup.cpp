#include "tunelib/cddb/lookup.h"

#include <algorithm>
#include <cstdio>

#include "tunelib/cddb/cddb_client.h"
#include "tunelib/cddb/match_copy.h"
#include "tunelib/cddb/reply_text.h"
#include "tunelib/cddb/server_tables.h"

namespace vantrel::cddb {

std::string LookupResultMessage(HRESULT result, const std::string& error_text) {
  if (result == S_OK || result == E_ABORT) return "";
  if (!error_text.empty()) return error_text;
  switch (result) {
    case kConnectionError: return "General connection error.";
    case kNoMatch: return "No match found on server.";
    case kServerError: return "Target server or proxy has returned an error.";
    case kUnsupportedFormat: return "Unsupported response format.";
    case kAccessDenied: return "Access denied.";
    case kNoSmtpServer: return "Please specify SMTP server in Options dialog.";
    case kNoEmailAddress: return "Please specify your e-mail address in Options dialog.";
    case E_FAIL: return "Unspecified error.";
    default: break;
  }
  char text[32];
  std::snprintf(text, sizeof text, "Error 0x%lX",
                static_cast<unsigned long>(static_cast<uint32_t>(result)));
  return text;
}

int LookupTimeoutSeconds(const ISettings& settings) {
  return std::max(1, settings.GetInt(setting::kInternet, setting::kTimeoutKey,
                                     setting::kTimeoutDefault));
}

void QuitQuietly(CCddbClient* client) {
  try {
    client->Quit();
  } catch (const CDDBException&) {
    // the answer is in: the goodbye was a courtesy
  }
}

void FillMatchFromDisc(const LookupDisc& disc, CddbMatch* match) {
  match->discId = disc.discId;
  match->trackCount = std::clamp(disc.trackCount, 0, 100);
  match->frameOffsets = disc.frameOffsets.data();
  match->discSeconds = disc.discSeconds;
}

HRESULT CopyMatchToDisc(const CddbMatch& match, LookupDisc* disc) {
  if (match.trackCount != disc->trackCount) return E_FAIL;
  disc->artist = CutUtf8(match.artist, kDiscTextMax);
  disc->title = CutUtf8(match.title, kDiscTextMax);
  disc->category = CutUtf8(match.category, kDiscTextMax);
  disc->trackTitles.assign(static_cast<size_t>(disc->trackCount), std::string());
  for (size_t i = 0; i < disc->trackTitles.size() && i < match.trackTitles.size(); ++i) {
    disc->trackTitles[i] = CutUtf8(match.trackTitles[i], kDiscTextMax);
  }
  return S_OK;
}

HRESULT CopyEntryToDisc(CddbMatch match, LookupDisc* disc) {
  while (!match.trackTitles.empty() && match.trackTitles.back().empty()) match.trackTitles.pop_back();
  match.trackCount = static_cast<int>(match.trackTitles.size());
  disc->discId = match.discId;
  disc->trackCount = match.trackCount;
  return CopyMatchToDisc(match, disc);
}

std::string MatchSummary::Key() const {
  char id[16];
  std::snprintf(id, sizeof id, "%08x", discId);
  return category + " " + id;
}

int PickMatch(LookupContext* context, const CddbMatch* matches, int count) {
  std::vector<MatchSummary> offered;
  for (int i = 0; i < count; ++i) {
    offered.push_back({matches[i].category, matches[i].discId, matches[i].artist, matches[i].title});
  }
  int pick = 0;
  const auto before = std::find_if(offered.begin(), offered.end(),
                                   [&](const MatchSummary& m) { return m.Key() == context->chosenMatch; });
  if (!context->chosenMatch.empty() && before != offered.end()) {
    pick = static_cast<int>(before - offered.begin());
  } else if (count > 1 && context->chooseMatch) {
    pick = context->chooseMatch(offered);
    if (pick < 0 || pick >= count) return -1;
  }
  context->chosenMatch = offered[static_cast<size_t>(pick)].Key();
  return pick;
}

namespace {

// What the user reads for a lookup over the native protocol that ended in an
// exception: the server and the cause, not just "Unspecified error.".
std::string NativeFailureText(const std::string& host, const CDDBException& failure) {
  return "CDDB server " + host + ": " + failure.what() + ".";
}

// Steps after a successful hello; every early end says goodbye first.
HRESULT QueryAndRead(LookupContext* context, CCddbClient* client, CddbMatch* matches) {
  auto quit = [&](HRESULT result) {
    context->Status("Quitting");
    QuitQuietly(client);
    return result;
  };
  context->Status("Sending request");
  FillMatchFromDisc(context->disc, &matches[0]);
  if (context->Aborted()) return quit(E_ABORT);
  int found = 0;
  if (!client->Query(matches, kRoomForMatches, &found)) return quit(kConnectionError);
  if (context->Aborted()) return quit(E_ABORT);
  if (found == 0) return quit(kNoMatch);
  const int pick = PickMatch(context, matches, std::min(found, kRoomForMatches));
  if (pick < 0 || context->Aborted()) return quit(E_ABORT);
  // The query filled only the first record with the disc's layout.
  matches[pick].trackCount = matches[0].trackCount;
  matches[pick].frameOffsets = matches[0].frameOffsets;
  matches[pick].discSeconds = matches[0].discSeconds;
  context->Status("Reading data");
  if (!client->Read(&matches[pick])) return quit(kConnectionError);
  quit(S_OK);
  return CopyMatchToDisc(matches[pick], &context->disc);
}

}  // namespace

HRESULT FetchOverNative(LookupContext* context) {
  const ISettings& settings = *context->settings;
  std::string email = settings.GetString(setting::kMail, "EmailAddress", "");
  if (email.empty()) return kNoEmailAddress;
  HRESULT result = kConnectionError;
  CddbMatch matches[kRoomForMatches];
  const std::string host = settings.GetString(setting::kInternet, "CDDBSite", NativeServers()[0].host);
  try {
    CCddbClient client;
    client.SetAbortFlag(context->abort);
    client.SetTimeLimit(std::chrono::seconds(LookupTimeoutSeconds(settings)));
    int port = settings.GetInt(setting::kInternet, "CDDBPort", kDefaultNativePort);
    context->Status("Connecting to\n" + host);
    if (client.Connect(host, port)) {
      context->Status("Saying hello");
      if (context->Aborted()) {
        result = E_ABORT;
      } else if (client.Hello(email, "localhost")) {
        result = QueryAndRead(context, &client, matches);
      }
    } else {
      context->errorText = "Could not connect to the CDDB server " + host + " (port " + std::to_string(port) +
                           "): " + client.connectFailure() + ".";
    }
  } catch (const CDDBException& failure) {
    result = E_FAIL;
    context->errorText = NativeFailureText(host, failure);
  }
  CCddbClient::FreeMatches(matches, kRoomForMatches);
  if (context->Aborted()) {
    context->errorText.clear();
    return E_ABORT;
  }
  return result;
}

HRESULT FetchEntry(LookupContext* context, const std::string& category, uint32_t disc_id) {
  const ISettings& settings = *context->settings;
  if (settings.GetInt(setting::kInternet, "Protocol", kDefaultProtocol) != 0) {
    return FetchEntryOverHttp(context, category, disc_id);
  }
  std::string email = settings.GetString(setting::kMail, "EmailAddress", "");
  if (email.empty()) return kNoEmailAddress;
  HRESULT result = kConnectionError;
  const std::string host = settings.GetString(setting::kInternet, "CDDBSite", NativeServers()[0].host);
  try {
    CCddbClient client;
    client.SetAbortFlag(context->abort);
    client.SetTimeLimit(std::chrono::seconds(LookupTimeoutSeconds(settings)));
    context->Status("Connecting to\n" + host);
    if (client.Connect(host, settings.GetInt(setting::kInternet, "CDDBPort", kDefaultNativePort)) &&
        client.Hello(email, "localhost")) {
      CddbMatch match;
      match.category = category;
      match.discId = disc_id;
      context->Status("Reading data");
      bool read = client.Read(&match);
      context->Status("Quitting");
      QuitQuietly(&client);
      result = read ? CopyEntryToDisc(std::move(match), &context->disc) : kNoMatch;
    }
  } catch (const CDDBException& failure) {
    result = E_FAIL;
    context->errorText = NativeFailureText(host, failure);
  }
  if (context->Aborted()) {
    context->errorText.clear();
    return E_ABORT;
  }
  return result;
}

HRESULT FetchDiscInfo(LookupContext* context) {
  if (context->settings->GetInt(setting::kInternet, "Protocol", kDefaultProtocol) != 0) {
    return FetchOverHttp(context);
  }
  return FetchOverNative(context);
}

}  // namespace vantrel::cddb
