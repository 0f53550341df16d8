// Reading lines in bounded memory.
#include "tuneport/line_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tuneport {
namespace {

std::vector<std::string> Lines(const std::string& bytes, size_t max_line, std::vector<bool>* cut = nullptr,
                               uint64_t* consumed = nullptr) {
  std::string copy = bytes;
  std::FILE* file = fmemopen(copy.data(), copy.size(), "rb");
  std::vector<std::string> out;
  if (!file) return out;
  LineReader reader(file, max_line);
  std::string_view line;
  while (reader.Next(&line)) {
    out.emplace_back(line);
    if (cut) cut->push_back(reader.cut());
  }
  if (consumed) *consumed = reader.position();
  std::fclose(file);
  return out;
}

TEST(LineReader, LineEndsAreDroppedAndTheLastLineNeedsNone) {
  uint64_t consumed = 0;
  EXPECT_THAT(Lines("a\r\n\nb\rc\nlast", 100, nullptr, &consumed),
              ::testing::ElementsAre("a", "", "b\rc", "last"));
  EXPECT_EQ(consumed, 12u);
  EXPECT_THAT(Lines("", 100), ::testing::IsEmpty());
  EXPECT_THAT(Lines("\n", 100), ::testing::ElementsAre(""));
}

TEST(LineReader, OverlongLinesAreCutAndTheirRestDropped) {
  // Lines across the 64 KiB read chunks, longer and shorter than the limit.
  std::string big(200000, 'x');
  std::string bytes = std::string(65530, 'a') + "\n" + big + "\r\n" + "tail\n";
  std::vector<bool> cut;
  std::vector<std::string> lines = Lines(bytes, 100000, &cut);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(65530, 'a'));
  EXPECT_EQ(lines[1], std::string(100000, 'x'));
  EXPECT_EQ(lines[2], "tail");
  EXPECT_THAT(cut, ::testing::ElementsAre(false, true, false));
  // A line of exactly the limit, with CR LF, is whole.
  lines = Lines(std::string(10, 'y') + "\r\n", 10, &cut);
  EXPECT_THAT(lines, ::testing::ElementsAre(std::string(10, 'y')));
}

}  // namespace
}  // namespace tuneport
