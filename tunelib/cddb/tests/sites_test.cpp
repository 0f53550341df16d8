#include "tunelib/cddb/sites.h"

#include <gtest/gtest.h>

#include "tunelib/cddb/server_tables.h"

namespace vantrel::cddb {
namespace {

TEST(SitesReply, StoresGoodLinesInOrderAndSkipsShortOnes) {
  MemorySettings settings;
  settings.SetString("CDDBSites", "2", "old.example,888,Left from a longer list");
  EXPECT_EQ(StoreSitesReply("210 OK, site information follows\r\n"
                            "H 888 N037.33 W121.53 Random Server, Somewhere\r\n"
                            "four.fields 888 N000.00 W000.00\r\n"
                            "K 8880 E019.05 N047.30 Budapest\tHungary\r\n"
                            ".\r\n",
                            &settings),
            2);
  EXPECT_EQ(settings.GetString("CDDBSites", "0", ""), "H,888,Random Server, Somewhere");
  EXPECT_EQ(settings.GetString("CDDBSites", "1", ""), "K,8880,Budapest");
  EXPECT_EQ(settings.GetInt("CDDBSites", "Count", 0), 2);

  settings.SetInt("Internet", "SitesUpdated", 1);
  ServerChoices choices = NativeServerChoices(settings, "K");
  ASSERT_TRUE(choices.fetched);
  ASSERT_EQ(choices.entries.size(), 2u);
  EXPECT_EQ(choices.entries[0].Display(), "H (Random Server, Somewhere)");
  EXPECT_EQ(choices.selected, 1);
}

TEST(SitesReply, NoEntriesLeavesTheCountAlone) {
  MemorySettings settings;
  EXPECT_EQ(StoreSitesReply("210 OK\r\n.\r\n", &settings), 0);
  EXPECT_EQ(StoreSitesReply("210 OK", &settings), 0);
  EXPECT_TRUE(settings.ints().empty());
  EXPECT_TRUE(settings.strings().empty());
}

TEST(ServerChoices, AMalformedStoredEntryFallsBackToTheBuiltInTable) {
  MemorySettings settings;
  settings.SetInt("Internet", "SitesUpdated", 1);
  settings.SetInt("CDDBSites", "Count", 2);
  settings.SetString("CDDBSites", "0", "good.example,888,Fine");
  settings.SetString("CDDBSites", "1", "no port here");
  ServerChoices choices = NativeServerChoices(settings, "nowhere");
  EXPECT_FALSE(choices.fetched);
  ASSERT_EQ(choices.entries.size(), NativeServers().size());
  EXPECT_EQ(choices.selected, 0);
  EXPECT_EQ(choices.entries[0].Display(), "gnudb.gnudb.org (Fremont, CA USA)");
}

// Only hosts that exist: no placeholder domain is ever offered.
TEST(ServerTables, BuiltInRowsAreLiveServersOnly) {
  for (const NativeServer& row : NativeServers()) {
    EXPECT_EQ(std::string(row.host).find(".invalid"), std::string::npos) << row.host;
  }
  for (const GatewayServer& row : GatewayServers()) {
    EXPECT_EQ(std::string(row.host).rfind("https://", 0), 0u) << row.host;
  }
  EXPECT_EQ(NativeServers()[0].port, kDefaultNativePort);
  EXPECT_STREQ(SiteListServer().host, NativeServers()[0].host);
  EXPECT_EQ(kDefaultProtocol, 1);
  EXPECT_EQ(GatewayChoices("unknown.example").selected, 0);
}

}  // namespace
}  // namespace vantrel::cddb
