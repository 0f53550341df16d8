// The lookup workers end to end: native protocol and web gateway against the
// test server, the gateway also through a real tinyproxy, and the server-list
// update.
#include "tunelib/cddb/lookup.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/text/utf.h"
#include "tunelib/cddb/sites.h"
#include "tunelib/cddb/testserver/test_processes.h"

namespace vantrel::cddb {
namespace {

using testing::TestServer;
using testing::Tinyproxy;

LookupDisc Disc(uint32_t id, std::initializer_list<int> offsets, int seconds) {
  LookupDisc disc;
  disc.discId = id;
  int i = 0;
  for (int o : offsets) disc.frameOffsets[static_cast<size_t>(i++)] = o;
  disc.trackCount = i - 1;  // the last offset is the lead-out
  disc.discSeconds = seconds;
  return disc;
}

LookupDisc ThreeTracks() { return Disc(0x1502FB03, {150, 20262, 40625, 57378}, 765); }

struct Lookup {
  explicit Lookup(const TestServer& server, int protocol, LookupDisc disc = ThreeTracks()) {
    settings.SetString("Mail", "EmailAddress", "me@example.org");
    settings.SetInt("Internet", "Protocol", protocol);
    settings.SetString("Internet", "CDDBSite", "127.0.0.1");
    settings.SetInt("Internet", "CDDBPort", server.nativePort());
    settings.SetString("Internet", "HTTPSite", server.httpSite());
    settings.SetInt("Internet", "CDDBTimeout", 1);
    context.settings = &settings;
    context.abort = &abort;
    context.setStatus = [this](std::string_view text) { steps.emplace_back(text); };
    context.disc = std::move(disc);
  }
  HRESULT Run() { return FetchDiscInfo(&context); }

  MemorySettings settings;
  std::atomic<bool> abort{false};
  LookupContext context;
  std::vector<std::string> steps;
};

TEST(Lookup, BothProtocolsStoreTheSameUtf8Texts) {
  TestServer server;
  ASSERT_TRUE(server.ok());
  for (int protocol : {0, 1}) {
    SCOPED_TRACE(protocol);
    Lookup lookup(server, protocol);
    ASSERT_EQ(lookup.Run(), S_OK);
    const LookupDisc& disc = lookup.context.disc;
    EXPECT_EQ(disc.category, "rock");
    EXPECT_EQ(disc.artist, "K\u00e4ltewelle");
    EXPECT_EQ(disc.title, "S\u00fc\u00dfe Gr\u00fc\u00dfe");
    EXPECT_EQ(disc.trackTitles, (std::vector<std::string>{"\u00dcber den Fjord", "Caf\u00e9 Noir",
                                                          "Se\u00f1or A\u00f1o"}));
  }
  Lookup native(server, 0);
  native.Run();
  EXPECT_EQ(native.steps, (std::vector<std::string>{"Connecting to\n127.0.0.1", "Saying hello",
                                                    "Sending request", "Reading data", "Quitting"}));
  Lookup http(server, 1);
  http.Run();
  EXPECT_EQ(http.steps, (std::vector<std::string>{"Opening session",
                                                  "Sending request to\n" + server.httpSite(),
                                                  "Reading data"}));
  EXPECT_NE(server.Log().find("agent Tunebay 3.0\n"), std::string::npos);
}

TEST(Lookup, LongTitlesAreCutWholeCharactersAndAnInexactReplyTakesTheFirst) {
  TestServer server;
  for (int protocol : {0, 1}) {
    Lookup utf8(server, protocol, Disc(0x0200B401, {150, 13650}, 180));
    ASSERT_EQ(utf8.Run(), S_OK);
    const std::string& title = utf8.context.disc.trackTitles.at(0);
    EXPECT_LE(title.size(), 79u);
    EXPECT_GT(title.size(), 70u);
    EXPECT_TRUE(text::IsValidUtf8(title));

    std::initializer_list<int> twelve = {150,    18150,  36150,  54150,  72150,  90150, 108150,
                                         126150, 144150, 162150, 180150, 198150, 216150};
    Lookup inexact(server, protocol, Disc(0x8A0B2C0C, twelve, 2880));
    ASSERT_EQ(inexact.Run(), S_OK);
    EXPECT_EQ(inexact.context.disc.category, "classical");
    EXPECT_EQ(inexact.context.disc.trackTitles.at(11), "Lied 12");
  }
}

// Each way a lookup can fail, with its result code, over each protocol.
TEST(Lookup, FailuresGetTheirResultCodes) {
  const struct {
    const char* mode;
    uint32_t disc;
    HRESULT native;
    HRESULT http;
  } cases[] = {
      {"normal", 0x0BADF00D, kNoMatch, kNoMatch},
      {"refuse", 0x1502FB03, kConnectionError, kServerError},  // a 403 reply
      {"badcode", 0x1502FB03, E_FAIL, kServerError},
      {"closegreeting", 0x1502FB03, E_FAIL, S_OK},
      {"cut", 0x1502FB03, E_FAIL, kConnectionError},
      {"silent", 0x1502FB03, E_FAIL, S_OK},
      {"title100", 0x1502FB03, kConnectionError, S_OK},  // the gateway ignores a title past the disc
      {"inexact20", 0x1502FB03, kConnectionError, kServerError},  // the first match is unknown
      {"slow", 0x1502FB03, E_FAIL, kConnectionError},
      {"http500", 0x1502FB03, S_OK, kServerError},
      {"redirect", 0x1502FB03, S_OK, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TestServer server(c.mode, 3.0);
    ASSERT_TRUE(server.ok());
    LookupDisc disc = ThreeTracks();
    disc.discId = c.disc;
    Lookup native(server, 0, disc);
    EXPECT_EQ(native.Run(), c.native);
    Lookup http(server, 1, disc);
    EXPECT_EQ(http.Run(), c.http) << http.context.errorText;
    EXPECT_EQ(http.context.disc.artist, c.http == S_OK ? "K\u00e4ltewelle" : "");
    EXPECT_EQ(native.context.disc.artist, c.native == S_OK ? "K\u00e4ltewelle" : "");
  }
}

// A normal entry with notes far past the reply limit: the native client keeps
// the complete lines it stored, as the gateway keeps the whole body.
TEST(Lookup, AnEntryLongerThanTheReplyLimitStillGivesItsTitles) {
  TestServer server("longnotes");
  for (int protocol : {0, 1}) {
    SCOPED_TRACE(protocol);
    Lookup lookup(server, protocol);
    ASSERT_EQ(lookup.Run(), S_OK) << lookup.context.errorText;
    EXPECT_EQ(lookup.context.disc.trackTitles.at(1), "Caf\u00e9 Noir");
  }
}

TEST(Lookup, TitlesPastTheDiscsLastTrackAreIgnoredOverBothProtocols) {
  TestServer server;
  for (int protocol : {0, 1}) {
    SCOPED_TRACE(protocol);
    LookupDisc three = ThreeTracks();
    three.discId = 0x2A02FB03;  // its entry has four titles
    Lookup lookup(server, protocol, three);
    ASSERT_EQ(lookup.Run(), S_OK);
    EXPECT_EQ(lookup.context.disc.trackTitles, (std::vector<std::string>{"Eins", "Zwei", "Drei"}));
  }
}

// Native failures inside a reply keep their cause in the message instead of
// "Unspecified error.".
TEST(Lookup, NativeTimeOutsAndDropsNameTheirCause) {
  const struct {
    const char* mode;
    const char* cause;
  } cases[] = {
      {"silent", "did not answer in time"},
      {"slow", "did not answer in time"},
      {"cut", "closed the connection"},
      {"closegreeting", "closed the connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TestServer server(c.mode, 3.0);
    Lookup native(server, 0);
    EXPECT_EQ(native.Run(), E_FAIL);
    const std::string message = LookupResultMessage(E_FAIL, native.context.errorText);
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
  }
}

// Terminal escape sequences in a server's titles are neither stored nor
// shown: the texts arrive without their control characters.
// A server that drips its replies, each one well within the time limit but
// the whole exchange not: the lookup ends at the limit, before the rest.
TEST(Lookup, TheTimeLimitHoldsForTheWholeExchange) {
  const struct {
    int protocol;
    double replySeconds;  // each reply (each HTTP body) takes this long
    HRESULT result;
    const char* cause;
    const char* neverSent;  // the server's log line of a step not reached
  } cases[] = {
      // greeting, hello and query: 2.4 s against 2 s
      {0, 0.8, E_FAIL, "did not answer in time", "native cddb read"},
      // query and read: 2.4 s against 2 s
      {1, 1.2, kConnectionError, "timed out", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.protocol);
    TestServer server("drip", c.replySeconds);
    ASSERT_TRUE(server.ok());
    Lookup lookup(server, c.protocol);
    lookup.settings.SetInt("Internet", "CDDBTimeout", 2);
    EXPECT_EQ(lookup.Run(), c.result);
    EXPECT_NE(lookup.context.errorText.find(c.cause), std::string::npos) << lookup.context.errorText;
    EXPECT_TRUE(lookup.context.disc.artist.empty());
    if (c.neverSent != nullptr) {
      EXPECT_EQ(server.Log().find(c.neverSent), std::string::npos) << server.Log();
    }
  }
}

// A gateway that never ends its read reply: the client stops receiving at the
// reply limit and keeps the titles of the complete lines it has.
TEST(Lookup, AGatewayThatSendsWithoutEndIsCutOffAtTheReplyLimit) {
  TestServer server("endless");
  ASSERT_TRUE(server.ok());
  Lookup lookup(server, 1);
  lookup.settings.SetInt("Internet", "CDDBTimeout", 5);
  ASSERT_EQ(lookup.Run(), S_OK) << lookup.context.errorText;
  EXPECT_EQ(lookup.context.disc.trackTitles.at(1), "Caf\u00e9 Noir");
  // The server notes how much it got out once the client has gone.
  long long sent = -1;
  for (int i = 0; i < 250 && sent < 0; ++i) {
    const std::string log = server.Log();
    const size_t at = log.find("http sent ");
    if (at != std::string::npos) {
      sent = std::stoll(log.substr(at + 10));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ASSERT_GT(sent, 32768);
  EXPECT_LT(sent, 8ll << 20);  // what the socket buffers held, not a stream of seconds
}

TEST(Lookup, ControlCharactersOfAServerAreStripped) {
  TestServer server("escapes");
  for (int protocol : {0, 1}) {
    SCOPED_TRACE(protocol);
    Lookup lookup(server, protocol);
    ASSERT_EQ(lookup.Run(), S_OK);
    const LookupDisc& disc = lookup.context.disc;
    EXPECT_EQ(disc.artist, "[31m K\u00e4ltewelle");
    EXPECT_EQ(disc.title, "S\u00fc\u00dfe Gr\u00fc\u00dfe]0;owned");
    EXPECT_EQ(disc.trackTitles.at(1), "[31m Caf\u00e9 Noir]0;owned");
  }
}

TEST(Lookup, TransportFailuresNameTheirCause) {
  TestServer server;
  Lookup native(server, 0);
  native.settings.SetInt("Internet", "CDDBPort", 1);
  EXPECT_EQ(native.Run(), kConnectionError);

  Lookup http(server, 1);
  http.settings.SetString("Internet", "HTTPSite", "127.0.0.1:1");
  EXPECT_EQ(http.Run(), kConnectionError);
  EXPECT_FALSE(http.context.errorText.empty());
  EXPECT_EQ(LookupResultMessage(kConnectionError, http.context.errorText), http.context.errorText);
}

TEST(Lookup, NoEmailAddressSendsNothing) {
  TestServer server;
  for (int protocol : {0, 1}) {
    Lookup lookup(server, protocol);
    lookup.settings.SetString("Mail", "EmailAddress", "");
    EXPECT_EQ(lookup.Run(), kNoEmailAddress);
    EXPECT_TRUE(lookup.steps.empty());
  }
  EXPECT_EQ(server.Log(), "");
}

TEST(Lookup, HelloFieldsArrivePercentDecodedAsOneWord) {
  TestServer server;
  Lookup lookup(server, 1);
  lookup.settings.SetString("Mail", "EmailAddress", "a b&c+d@x");
  ASSERT_EQ(lookup.Run(), S_OK);
  EXPECT_NE(server.Log().find("http hello a_b&c+d@x localhost Tunebay 3.0\n"), std::string::npos);
  EXPECT_NE(server.Log().find("http cmd cddb query 1502fb03 3 150 20262 40625 765\n"),
            std::string::npos);
}

TEST(Lookup, GatewayThroughTinyproxy) {
  TestServer server;
  Tinyproxy proxy;
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(proxy.ok());
  Lookup lookup(server, 1);
  lookup.settings.SetInt("Internet", "UseProxy", 1);
  lookup.settings.SetString("Internet", "HTTPProxyName", "127.0.0.1");
  lookup.settings.SetInt("Internet", "HTTPProxyPort", proxy.port());
  ASSERT_EQ(lookup.Run(), S_OK) << lookup.context.errorText;
  EXPECT_EQ(lookup.context.disc.trackTitles.at(1), "Caf\u00e9 Noir");
  EXPECT_NE(server.Log().find("via 1.1 tinyproxy"), std::string::npos);

  lookup.settings.SetString("Internet", "HTTPProxyName", "");
  EXPECT_EQ(lookup.Run(), kConnectionError);
}

TEST(Lookup, CancelDuringAWaitEndsWithAbort) {
  TestServer server("slow", 30.0);
  for (int protocol : {0, 1}) {
    Lookup lookup(server, protocol);
    lookup.settings.SetInt("Internet", "CDDBTimeout", 60);
    std::thread cancel([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      lookup.abort = true;
    });
    EXPECT_EQ(lookup.Run(), E_ABORT);
    EXPECT_TRUE(lookup.context.errorText.empty());
    EXPECT_TRUE(lookup.context.disc.artist.empty());
    cancel.join();
  }
}

TEST(ServerList, UpdateStoresTheFetchedList) {
  TestServer server;
  MemorySettings settings;
  std::atomic<bool> abort{false};
  int refills = 0;
  SitesContext context;
  context.settings = &settings;
  context.abort = &abort;
  context.listUpdated = [&] { ++refills; };
  context.host = "127.0.0.1";
  context.port = server.nativePort();
  EXPECT_EQ(UpdateServerList(&context), S_OK);
  EXPECT_EQ(refills, 1);
  EXPECT_EQ(settings.GetInt("Internet", "SitesUpdated", 0), 1);
  EXPECT_EQ(settings.GetInt("CDDBSites", "Count", 0), 3);
  EXPECT_EQ(settings.GetString("CDDBSites", "2", ""), "cddb.three.test,888,Budapest, Hungary");
  EXPECT_NE(server.Log().find("native cddb hello TunebayUser localhost Tunebay 3.0\n"),
            std::string::npos);

  MemorySettings untouched;
  context.settings = &untouched;
  context.port = 1;
  EXPECT_EQ(UpdateServerList(&context), S_FALSE);
  EXPECT_TRUE(untouched.ints().empty());

  TestServer cut("closegreeting");
  context.port = cut.nativePort();
  EXPECT_EQ(UpdateServerList(&context), E_FAIL);
}

}  // namespace
}  // namespace vantrel::cddb
