// The HTTP module, libtunehttp.so: the one place that links libcurl. libcurl
// brings its whole TLS, SSH, LDAP and Kerberos stack with it, some 5 MB
// resident, which a player that makes no request should not carry; so
// HttpGet (tunelib/cddb/http_transfer.h) loads this module on the first
// request and keeps it for the process.
//
// The module is built with tunelib from the same sources, so its entry takes
// our own C++ types; it is no stable interface for anyone else.
#pragma once

#include <atomic>
#include <string>

#include "tunelib/cddb/http_transfer.h"

namespace vantrel::cddb {

inline constexpr char kHttpModuleFile[] = "libtunehttp.so";
inline constexpr char kHttpModuleEntry[] = "TunehttpGet";

}  // namespace vantrel::cddb

// HttpGet's contract, carried out with libcurl.
extern "C" HRESULT TunehttpGet(const std::string& url, const vantrel::cddb::HttpOptions& options,
                               const std::atomic<bool>* abort, std::string* body, std::string* error_text);
