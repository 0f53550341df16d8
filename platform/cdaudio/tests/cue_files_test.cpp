#include "platform/cdaudio/cue_files.h"

#include <gtest/gtest.h>

namespace vantrel::cdaudio {
namespace {

TEST(CueFileNames, ReadsQuotedAndBareNamesOfFileLinesOnly) {
  const char* cue =
      "REM FILE \"not.bin\"\r\n"
      "file \"Disc One.bin\" BINARY\r\n"
      "  TRACK 01 AUDIO\n"
      "FILE second.wav WAVE\n"
      "FILE \"unterminated\n"
      "FILEX odd.bin\n"
      "FILE";
  EXPECT_EQ(CueFileNames(cue),
            (std::vector<std::string>{"Disc One.bin", "second.wav", "unterminated"}));
}

}  // namespace
}  // namespace vantrel::cdaudio
