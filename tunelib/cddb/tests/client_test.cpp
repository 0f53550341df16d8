// The native client against the test server on 127.0.0.1.
#include "tunelib/cddb/cddb_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "tunelib/cddb/testserver/test_processes.h"

namespace vantrel::cddb {
namespace {

using testing::TestServer;

const int kThreeTracks[] = {150, 20262, 40625};

CddbMatch Disc(uint32_t id, int tracks, const int* offsets, int seconds) {
  CddbMatch disc;
  disc.discId = id;
  disc.trackCount = tracks;
  disc.frameOffsets = offsets;
  disc.discSeconds = seconds;
  return disc;
}

class ClientTest : public ::testing::Test {
 protected:
  void Connect(TestServer& server) {
    ASSERT_TRUE(server.ok());
    client_.SetTimeLimit(std::chrono::seconds(5));
    ASSERT_TRUE(client_.Connect("127.0.0.1", server.nativePort()));
    ASSERT_TRUE(client_.Hello("me@example.org", "localhost"));
  }
  CCddbClient client_;
};

TEST_F(ClientTest, FullLookupOfAnIso8859Disc) {
  TestServer server;
  Connect(server);
  CddbMatch matches[16] = {Disc(0x1502FB03, 3, kThreeTracks, 765)};
  int found = -1;
  ASSERT_TRUE(client_.Query(matches, 16, &found));
  ASSERT_EQ(found, 1);
  EXPECT_EQ(matches[0].category, "rock");
  EXPECT_EQ(matches[0].artist, "K\u00e4ltewelle");
  EXPECT_EQ(matches[0].title, "S\u00fc\u00dfe Gr\u00fc\u00dfe");
  ASSERT_TRUE(client_.Read(&matches[0]));
  ASSERT_EQ(matches[0].trackTitles.size(), 3u);
  EXPECT_EQ(matches[0].trackTitles[2], "Se\u00f1or A\u00f1o");
  EXPECT_TRUE(client_.Quit());
  client_.Close();
  CCddbClient::FreeMatches(matches, 16);
  EXPECT_TRUE(matches[0].trackTitles.empty());

  std::string log = server.Log();
  EXPECT_NE(log.find("native cddb hello me@example.org localhost Tunebay 3.0\n"), std::string::npos);
  EXPECT_NE(log.find("native cddb query 1502fb03 3 150 20262 40625 765\n"), std::string::npos);
  EXPECT_NE(log.find("native cddb read rock 1502fb03\n"), std::string::npos);
}

TEST_F(ClientTest, InexactNoMatchAndEmptyDiscQueries) {
  TestServer server;
  Connect(server);
  CddbMatch twelve[16] = {Disc(0x8A0B2C0C, 0, nullptr, 2880)};
  int found = 0;
  ASSERT_TRUE(client_.Query(twelve, 16, &found));
  ASSERT_EQ(found, 2);
  EXPECT_EQ(twelve[0].category, "classical");
  EXPECT_EQ(twelve[1].artist, "Hafenkapelle");
  EXPECT_TRUE(client_.Read(&twelve[1]));
  EXPECT_EQ(twelve[1].trackTitles.size(), 12u);

  CddbMatch unknown[1] = {Disc(0x0BADF00D, 3, kThreeTracks, 765)};
  EXPECT_TRUE(client_.Query(unknown, 1, &found));
  EXPECT_EQ(found, 0);
  unknown[0].category = "rock";
  EXPECT_FALSE(client_.Read(&unknown[0]));  // 401
  EXPECT_NE(server.Log().find("native cddb query 8a0b2c0c 0 2880\n"), std::string::npos);
}

TEST_F(ClientTest, SitesListComesBackWhole) {
  TestServer server;
  Connect(server);
  std::string text;
  ASSERT_TRUE(client_.Sites(&text));
  EXPECT_EQ(text.substr(0, 7), " OK, si");
  EXPECT_NE(text.find("cddb.one.test 888"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), ".\r\n");
}

// Each misbehaviour, and how far the lookup gets before it shows.
TEST(ClientMisbehaviour, EveryModeEndsInFalseOrException) {
  enum Outcome { kConnectThrows, kHelloThrows, kQueryThrows, kQueryFalse, kReadThrows, kReadFalse, kSixteen };
  const struct {
    const char* mode;
    Outcome outcome;
  } cases[] = {
      {"silent", kConnectThrows},   {"closegreeting", kHelloThrows}, {"slow", kHelloThrows},
      {"badcode", kQueryThrows},    {"refuse", kQueryFalse},         {"cut", kReadThrows},
      {"title100", kReadFalse},     {"inexact20", kSixteen},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TestServer server(c.mode, 3.0);
    ASSERT_TRUE(server.ok());
    CCddbClient client;
    client.SetTimeLimit(std::chrono::milliseconds(400));
    if (c.outcome == kConnectThrows) {
      EXPECT_THROW(client.Connect("127.0.0.1", server.nativePort()), CDDBException);
      continue;
    }
    ASSERT_TRUE(client.Connect("127.0.0.1", server.nativePort()));
    if (c.outcome == kHelloThrows) {
      EXPECT_THROW(client.Hello("me", "localhost"), CDDBException);
      continue;
    }
    ASSERT_TRUE(client.Hello("me", "localhost"));
    CddbMatch matches[16] = {Disc(0x1502FB03, 3, kThreeTracks, 765)};
    int found = 0;
    if (c.outcome == kQueryThrows) {
      EXPECT_THROW(client.Query(matches, 16, &found), CDDBException);
      continue;
    }
    if (c.outcome == kQueryFalse) {
      EXPECT_FALSE(client.Query(matches, 16, &found));
      EXPECT_TRUE(client.Quit());  // the connection is still in step
      continue;
    }
    ASSERT_TRUE(client.Query(matches, 16, &found));
    if (c.outcome == kSixteen) {
      EXPECT_EQ(found, 16);
      EXPECT_EQ(matches[15].artist, "Artist 15");
      continue;
    }
    if (c.outcome == kReadThrows) {
      EXPECT_THROW(client.Read(&matches[0]), CDDBException);
    } else {
      EXPECT_FALSE(client.Read(&matches[0]));
      EXPECT_TRUE(matches[0].trackTitles.empty());
    }
  }
}

TEST(ClientAbort, AFlagSetWhileWaitingEndsTheWait) {
  TestServer server("silent");
  ASSERT_TRUE(server.ok());
  std::atomic<bool> abort{false};
  CCddbClient client;
  client.SetTimeLimit(std::chrono::seconds(60));
  client.SetAbortFlag(&abort);
  std::thread cancel([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    abort = true;
  });
  try {
    client.Connect("127.0.0.1", server.nativePort());
    ADD_FAILURE() << "Connect returned";
  } catch (const CDDBException& e) {
    EXPECT_STREQ(e.what(), "cancelled");
  }
  cancel.join();
}

TEST(ClientConnect, NothingListeningIsFalse) {
  CCddbClient client;
  EXPECT_FALSE(client.Connect("127.0.0.1", 1));
  EXPECT_FALSE(client.Connect("", 8880));
}

}  // namespace
}  // namespace vantrel::cddb
