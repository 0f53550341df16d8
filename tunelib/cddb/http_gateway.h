// CDDB through a web gateway: one HTTP GET per command, the command and the
// hello in the query string. Each hello word and each parameter value is
// percent-encoded (the gateway decodes them), so an e-mail address with a
// space, "&" or "+" stays one value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"
#include "tunelib/cddb/cddb_client.h"

namespace vantrel::cddb {

// Percent-encoding of a query-string value: everything but A-Z a-z 0-9
// "-._~" becomes %XX.
std::string PercentEncode(std::string_view value);

// "<path>?cmd=cddb+query+<id>+<n>+<offsets...>+<secs>&hello=<email>+localhost+Tunebay+3.0&proto=1"
std::string BuildQueryRequest(const std::string& path, const CddbMatch& disc,
                              const std::string& email);
// "<path>?cmd=cddb+read+<category>+<id>&hello=...&proto=1"
std::string BuildReadRequest(const std::string& path, const std::string& category, uint32_t id,
                             const std::string& email);
// "http://<site>/<request>"; a site written as a full http:// or https://
// address is used as it is.
std::string GatewayUrl(const std::string& site, const std::string& request);

// A query reply body: S_OK with category, id, artist and title stored;
// kNoMatch for 202, kUnsupportedFormat for an unparsable match,
// kServerError for any other code. An inexact reply takes its first match.
HRESULT ParseHttpQueryReply(std::string_view body, CddbMatch* match);

// A read reply body (code 210, else kServerError): TTITLEn= lines for the
// tracks of the record, continuation lines appended; a TTITLEn with n at or
// past the record's track count is ignored. A record without artist and
// title takes them from the DTITLE lines.
HRESULT ParseHttpReadReply(std::string_view body, CddbMatch* match);

}  // namespace vantrel::cddb
