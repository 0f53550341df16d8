#include "platform/cdaudio/testing/disc_description.h"

#include <gtest/gtest.h>

#include "platform/cdaudio/testing/image_writer.h"

namespace vantrel::cdaudio::testing {
namespace {

TEST(DiscDescription, ReadsDiscFieldsAndTracksInBothLengthForms) {
  DiscDescription disc;
  std::string error;
  ASSERT_EQ(ParseDiscDescription("# demo\nartist A B\ntitle T\ngenre rock\nyear 1999\n\n"
                                 "track music 30 First Song\ntrack data 0:04:30\ntrack pattern 2.5\n",
                                 &disc, &error),
            S_OK)
      << error;
  EXPECT_EQ(disc.artist, "A B");
  EXPECT_EQ(disc.genre, "rock");
  EXPECT_EQ(disc.year, 1999);
  ASSERT_EQ(disc.tracks.size(), 3u);
  EXPECT_EQ(disc.tracks[0].title, "First Song");
  EXPECT_EQ(disc.tracks[0].frames, 2250);
  EXPECT_EQ(disc.tracks[1].kind, TrackKind::kData);
  EXPECT_EQ(disc.tracks[1].frames, 4 * 75 + 30);
  EXPECT_EQ(disc.tracks[2].frames, 187);
  const DiscToc toc = PlannedToc(disc);
  EXPECT_EQ(toc.tracks[1].start, 150 + 2250);
  EXPECT_FALSE(toc.tracks[1].audio);
  EXPECT_EQ(toc.leadout, 150 + 2250 + 330 + 187);
}

TEST(DiscDescription, RejectsWhatWouldNotMakeADisc) {
  std::string many;
  for (int i = 0; i < 100; ++i) many += "track silence 0:00:01\n";
  const char* bad[] = {"",
                       "# only a comment\n",
                       "track music\n",
                       "track music 0\n",
                       "track noise 10\n",
                       "track music 1:60:00\n",
                       "track music 1.234\n",
                       "track music -5\n",
                       "track music 4000\ntrack music 1000\n",  // over 80 minutes
                       "genre two words\ntrack music 1\n",
                       "colour blue\ntrack music 1\n"};
  for (const char* text : bad) {
    DiscDescription disc;
    std::string error;
    EXPECT_EQ(ParseDiscDescription(text, &disc, &error), E_INVALIDARG) << text;
    EXPECT_FALSE(error.empty());
  }
  DiscDescription disc;
  EXPECT_EQ(ParseDiscDescription(many, &disc, nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace vantrel::cdaudio::testing
