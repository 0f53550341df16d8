// The network workers of a disc lookup: fetch the titles of one disc over
// the native protocol or the web gateway. They run in any worker thread
// against a LookupContext and touch nothing else; the connection status
// dialog owns the context (and so the abort flag) until the worker returned.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/hresult.h"
#include "tunelib/cddb/cddb_client.h"
#include "tunelib/cddb/cddb_settings.h"

namespace vantrel::cddb {

// Result codes of a lookup (besides S_OK, E_ABORT and E_FAIL).
inline constexpr HRESULT kConnectionError = static_cast<HRESULT>(0x80001990);
inline constexpr HRESULT kNoMatch = static_cast<HRESULT>(0x80001991);
inline constexpr HRESULT kServerError = static_cast<HRESULT>(0x80001992);
inline constexpr HRESULT kUnsupportedFormat = static_cast<HRESULT>(0x80001993);
inline constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80001994);
inline constexpr HRESULT kNoSmtpServer = static_cast<HRESULT>(0x80001995);
inline constexpr HRESULT kNoEmailAddress = static_cast<HRESULT>(0x80001996);

// The message shown for a result: the error text when there is one, nothing
// for S_OK and E_ABORT, else the fixed text of the code ("Error 0x%lX" for
// unknown ones).
std::string LookupResultMessage(HRESULT result, const std::string& error_text);

// The copy of the disc table a lookup works on: identity in, texts out.
struct LookupDisc {
  uint32_t discId = 0;
  int trackCount = 0;
  std::array<int, 101> frameOffsets{};  // track starts, then the lead-out
  int discSeconds = 0;
  // Filled on success, UTF-8, each cut to 79 bytes.
  std::string artist;
  std::string title;
  std::string category;
  std::vector<std::string> trackTitles;  // trackCount entries
};

// One of several matches a server offered, as a person chooses among them.
struct MatchSummary {
  std::string category;
  uint32_t discId = 0;
  std::string artist;
  std::string title;
  // "category discid": how a choice is stored with the disc.
  std::string Key() const;
};

// Most matches offered for a choice; a server's longer list is cut.
inline constexpr int kRoomForMatches = 16;

struct LookupContext {
  ISettings* settings = nullptr;
  // Status text of each step; called from the worker thread.
  std::function<void(std::string_view)> setStatus;
  // Set by the user interface to cancel; must outlive the worker.
  const std::atomic<bool>* abort = nullptr;
  LookupDisc disc;
  // Message of a transport failure, shown instead of the code's text.
  std::string errorText;
  // Asked (on the worker thread) when a server offers several matches: the
  // index of the one to read, or -1 to cancel. None: the first is taken.
  std::function<int(const std::vector<MatchSummary>&)> chooseMatch;
  // The Key() of the match chosen for this disc before; taken without
  // asking when it is among those offered. Set to the match read.
  std::string chosenMatch;

  bool Aborted() const { return abort != nullptr && abort->load(); }
  void Status(std::string_view text) const {
    if (setStatus) setStatus(text);
  }
};

// Which of `count` offered matches to read: the one chosen before, else the
// person's choice when there are several, else the first. -1: cancelled.
int PickMatch(LookupContext* context, const CddbMatch* matches, int count);

// "Protocol" 0: native, otherwise HTTP. Returns the result code; on S_OK the
// texts of context->disc are filled, otherwise they are left as they were.
HRESULT FetchDiscInfo(LookupContext* context);
HRESULT FetchOverNative(LookupContext* context);
// Declared here, built in the gateway module.
HRESULT FetchOverHttp(LookupContext* context);

// Reads one entry by category and disc id, without a disc to compare with
// (a tool's "cddb read"): on S_OK context->disc gets the entry's texts, its
// id and a track count of its highest title + 1; artist and title come from
// the entry's DTITLE.
HRESULT FetchEntry(LookupContext* context, const std::string& category, uint32_t disc_id);

// Seconds of the time limit setting, at least 1.
int LookupTimeoutSeconds(const ISettings& settings);

// Says goodbye once the answer is in. The goodbye counts against the same
// time limit; a server too late (or gone) by then costs nothing of what was
// read, so its failure is not reported.
void QuitQuietly(CCddbClient* client);

}  // namespace vantrel::cddb
