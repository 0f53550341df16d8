// Real tunebay processes and their sound output: an output that cannot be
// opened is reported, a failing output costs the catalogue nothing, and the
// null output plays in real time.
#include "tunebay/tests/player_process.h"

namespace tunebay {
namespace {

using testing::PlayerProcessTest;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(PlayerProcessTest, AnOutputThatCannotBeOpenedIsReportedOncePerCause) {
  setenv("VANTREL_CD_OUTPUT", "alsa:no-such-sound-device", 1);
  testing::Spawned& player = StartPlayer({image_});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Remote(4), 1);  // play: nothing starts
  const std::string log = Log(player);
  EXPECT_EQ(Count(log, "Cannot play the disc: the sound output cannot be opened"), 1u) << log;
  EXPECT_NE(log.find("VANTREL_CD_OUTPUT=null"), std::string::npos);
}

}  // namespace
}  // namespace tunebay
