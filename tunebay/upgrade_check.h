// The upgrade check: whether one is due, the worker that fetches the
// release feed (format: upgrade_feed.md), and the comparison with the
// program's own version. The engine runs the worker in the connection
// window (CPlayerWnd::RunUpgradeCheck).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tunebay/acquisition.h"

namespace tunebay {

// Registry values, section General.
inline constexpr const char* kUpgradeFeedKey = "UpgradeFeed";
inline constexpr const char* kUpgradePageKey = "UpgradePage";
inline constexpr const char* kDefaultUpgradeFeed = "https://vantrel.example/tunebay/upgrade.txt";
inline constexpr const char* kDefaultUpgradePage = "https://vantrel.example/tunebay/download.html";

// Results of a check besides the connection error and E_ABORT.
inline constexpr HRESULT kUpgradeAvailable = 0;
inline constexpr HRESULT kNoUpgrade = 1;

// "AutoCheckUpgrade", "DaysBetweenChecks", "LastUpgradeCheck" and now, in
// seconds since 1970: whether the automatic check runs at start-up.
bool UpgradeCheckDue(int auto_check, int days_between, int64_t last_check, int64_t now);

// The feed's text against the own packed file version.
HRESULT CompareWithFeed(std::string_view feed, uint32_t own_version);

// The worker: fetches `feed_url` with the lookup's HTTP settings.
FetchFunction MakeUpgradeWorker(std::string feed_url, uint32_t own_version);

}  // namespace tunebay
