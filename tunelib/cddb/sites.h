// The server-list update: fetch the "sites" list from the site-list server
// and store it in section "CDDBSites" ("0", "1", ... as "host,port,
// description", and "Count").
#pragma once

#include <atomic>
#include <functional>
#include <string_view>

#include "platform/com/hresult.h"
#include "tunelib/cddb/cddb_settings.h"

namespace vantrel::cddb {

// Stores the entries of a sites reply text (status line first) and, when
// there was at least one, "Count". Lines with fewer than five fields
// (host, port, latitude, longitude, description) are skipped. Returns the
// number stored.
int StoreSitesReply(std::string_view text, ISettings* settings);

struct SitesContext {
  ISettings* settings = nullptr;
  std::function<void(std::string_view)> setStatus;
  const std::atomic<bool>* abort = nullptr;  // must outlive the worker
  // Called after a fetched list was stored, to refill the server choices.
  std::function<void()> listUpdated;
  // Server to ask; the built-in site-list server unless set (tests).
  std::string host;
  int port = 0;

  bool Aborted() const { return abort != nullptr && abort->load(); }
  void Status(std::string_view text) const {
    if (setStatus) setStatus(text);
  }
};

// S_OK when a list was stored ("SitesUpdated" set to 1), S_FALSE when the
// server could not be reached, refused or sent no entries (not an error: the
// list stays as it was), E_FAIL on a protocol violation, E_ABORT once
// cancelled.
HRESULT UpdateServerList(SitesContext* context);

}  // namespace vantrel::cddb
