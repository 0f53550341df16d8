#include "tunebay/mpris/track_metadata.h"

#include <gtest/gtest.h>

namespace tunebay::mpris {
namespace {

TEST(TrackMetadata, TrackIdsNameOneTrackOfOneDisc) {
  DiscTable table;
  table.disc_id = 0x1502fb03;
  table.track_count = 12;
  EXPECT_EQ(TrackId(0x1502fb03, 3).path(), "/org/vantrel/tunebay/disc/1502fb03/track/3");
  EXPECT_EQ(TrackOfId(TrackId(0x1502fb03, 12), table), 12);
  const char* not_ours[] = {
      "/org/vantrel/tunebay/disc/1502fb04/track/3",   // another disc: stale
      "/org/vantrel/tunebay/disc/1502fb03/track/13",  // beyond the last track
      "/org/vantrel/tunebay/disc/1502fb03/track/0",
      "/org/vantrel/tunebay/disc/1502FB03/track/3",
      "/org/vantrel/tunebay/disc/1502fb03/track/3/x",
      "/org/mpris/MediaPlayer2/TrackList/NoTrack",
      "/",
  };
  for (const char* path : not_ours) EXPECT_EQ(TrackOfId(QDBusObjectPath(path), table), std::nullopt) << path;
}

TEST(TrackMetadata, CarriesTheTitlesAndTheLengthInMicroseconds) {
  PlayerDisc disc;
  disc.table.disc_id = 0x0a000302;
  disc.table.track_count = 2;
  disc.table.frame_offsets[0] = 150;
  disc.table.frame_offsets[1] = 150 + 75 * 30 + 1;  // 30 s and one frame
  disc.table.frame_offsets[2] = 150 + 75 * 60;
  disc.artist = "Vantrel Ensemble";
  disc.title = "First Light";
  disc.track_titles[0] = "Morning";
  disc.track_titles[1] = "Rock & Roll <live>";
  const QVariantMap first = TrackMetadata(disc, 1, QString());
  EXPECT_EQ(first.value("mpris:trackid").value<QDBusObjectPath>().path(), "/org/vantrel/tunebay/disc/0a000302/track/1");
  EXPECT_EQ(first.value("mpris:length").toLongLong(), 30013333);
  EXPECT_EQ(first.value("xesam:artist").toStringList(), QStringList{"Vantrel Ensemble"});
  EXPECT_EQ(first.value("xesam:album").toString(), "First Light");
  EXPECT_FALSE(first.contains("mpris:artUrl"));
  const QVariantMap second = TrackMetadata(disc, 2, "file:///run/user/1/tunebay-cover-a.jpg");
  EXPECT_EQ(second.value("xesam:title").toString(), "Rock & Roll <live>");
  EXPECT_EQ(second.value("xesam:trackNumber").toInt(), 2);
  EXPECT_EQ(second.value("mpris:artUrl").toString(), "file:///run/user/1/tunebay-cover-a.jpg");
  EXPECT_TRUE(TrackMetadata(disc, 0, QString()).isEmpty());
  EXPECT_TRUE(TrackMetadata(disc, 3, QString()).isEmpty());
}

}  // namespace
}  // namespace tunebay::mpris
