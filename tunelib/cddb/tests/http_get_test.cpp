// HttpGet against the test server's gateways, over http and over TLS with a
// certificate made for the test: where a redirect may lead.
#include "tunelib/cddb/http_transfer.h"

#include <gtest/gtest.h>

#include "tunelib/cddb/http_gateway.h"
#include "tunelib/cddb/lookup.h"
#include "tunelib/cddb/testserver/test_processes.h"

namespace vantrel::cddb {
namespace {

using testing::TestServer;

// Each gateway of the server redirects to the other: an https request may
// not be carried on in the clear, an http one may move to https.
TEST(HttpGet, ARedirectFromHttpsToHttpIsRefused) {
  TestServer server("crossredirect", 2.0, /*https=*/true);
  ASSERT_TRUE(server.ok());
  HttpOptions options;
  options.timeoutSeconds = 10;
  options.caFile = server.certificate();
  const std::string request = BuildReadRequest("~cddb/cddb.cgi", "rock", 0x1502FB03, "me@example.org");
  const struct {
    std::string site;
    HRESULT result;
    const char* served;  // the log line of the request that was answered
  } cases[] = {
      {server.httpsSite(), kConnectionError, nullptr},
      {"http://" + server.httpSite(), S_OK, "https path /moved/~cddb/cddb.cgi\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.site);
    std::string body, error;
    EXPECT_EQ(HttpGet(GatewayUrl(c.site, request), options, nullptr, &body, &error), c.result) << error;
    const std::string log = server.Log();
    if (c.served != nullptr) {
      EXPECT_NE(log.find(c.served), std::string::npos) << log;
      EXPECT_EQ(body.rfind("210 rock 1502fb03", 0), 0u) << body;
    } else {
      EXPECT_EQ(log.find("path"), std::string::npos) << log;  // nothing went out in the clear
      EXPECT_NE(error.find("redirected the request to an address without https"), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace vantrel::cddb
