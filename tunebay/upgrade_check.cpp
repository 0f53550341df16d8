#include "tunebay/upgrade_check.h"

#include "tunelib/cddb/field_scanner.h"
#include "tunelib/cddb/http_transfer.h"

namespace tunebay {

namespace cddb = vantrel::cddb;

bool UpgradeCheckDue(int auto_check, int days_between, int64_t last_check, int64_t now) {
  if (auto_check == 0) return false;
  if (days_between < 1 || days_between > 999) return false;
  const int64_t elapsed_days = (now - last_check) / 86400;
  return elapsed_days - days_between >= 0;
}

HRESULT CompareWithFeed(std::string_view feed, uint32_t own_version) {
  constexpr std::string_view kPrefix = "Version=";
  if (feed.substr(0, kPrefix.size()) != kPrefix) return kNoUpgrade;
  cddb::FieldScanner scan(feed.substr(kPrefix.size()));
  int major = 0, minor = 0;
  if (!scan.Decimal(&major) || !scan.Literal('.') || !scan.Decimal(&minor) ||
      major < 0 || major > 255 || minor < 0 || minor > 255) {
    return kNoUpgrade;
  }
  const uint32_t newest = (static_cast<uint32_t>(major) << 8 | static_cast<uint32_t>(minor)) << 16;
  return own_version >= newest ? kNoUpgrade : kUpgradeAvailable;
}

FetchFunction MakeUpgradeWorker(std::string feed_url, uint32_t own_version) {
  return [feed_url = std::move(feed_url), own_version](cddb::LookupContext* context) -> HRESULT {
    context->Status("Opening session");
    bool proxy_missing = false;
    cddb::HttpOptions options = cddb::HttpOptionsFromSettings(*context->settings, &proxy_missing);
    if (proxy_missing) return cddb::kConnectionError;
    if (context->Aborted()) return E_ABORT;
    context->Status("Sending request");
    std::string body;
    HRESULT hr = cddb::HttpGet(feed_url, options, context->abort, &body, &context->errorText);
    if (context->Aborted()) return E_ABORT;
    if (hr != S_OK) return cddb::kConnectionError;
    context->Status("Reading data");
    return CompareWithFeed(body, own_version);
  };
}

}  // namespace tunebay
