// Where new sectors go: the free-space index, contiguous runs for new and
// growing streams, the mini FAT read only where needed, and the mini stream
// giving back what its streams no longer use.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/storage/compound_file.h"
#include "platform/storage/compound_image.h"
#include "platform/storage/file_engine.h"
#include "platform/storage/free_space_index.h"
#include "platform/storage/tests/file_check.h"
#include "platform/storage/tests/test_support.h"

namespace vantrel::storage {
namespace {

using testing::Pattern;
using testing::U16;

std::vector<uint32_t> Units(uint32_t first, uint32_t count) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(first + i);
  return out;
}

std::vector<uint32_t> Concat(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(FreeSpaceIndex, TakesTheRightRuns) {
  constexpr uint32_t kNone = FreeSpaceIndex::kNone;
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> free;  // runs, added unit by unit
    uint32_t count, after, end;
    std::vector<uint32_t> expect;
  };
  const Case cases[] = {
      {"growing in place beats a better fit", {{3, 2}, {10, 5}}, 2, 9, 100, {10, 11}},
      {"in place as far as it goes, then the smallest fit", {{3, 2}, {10, 1}, {20, 4}}, 3, 9, 100, {10, 3, 4}},
      {"the smallest run that holds all", {{2, 8}, {20, 3}, {30, 4}}, 3, kNone, 100, {20, 21, 22}},
      {"the end beats splitting over short holes", {{5, 1}, {9, 2}, {40, 30}}, 3, kNone, 40, {40, 41, 42}},
      {"a hole inside beats the run past the end", {{5, 3}, {40, 30}}, 3, kNone, 40, {5, 6, 7}},
      {"a run reaching past the end fills from inside", {{2, 1}, {35, 30}}, 4, kNone, 40, {35, 36, 37, 38}},
      {"long holes inside beat the end", {{2, 20}, {30, 16}, {50, 5}, {60, 30}}, 40, kNone, 60,
       Concat({Units(2, 20), Units(30, 16), Units(60, 4)})},
      {"not enough: everything there is", {{1, 1}, {4, 2}}, 5, kNone, 100, {1, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeSpaceIndex index;
    // Unit by unit and out of order, so that joining is exercised too.
    for (auto it = c.free.rbegin(); it != c.free.rend(); ++it)
      for (uint32_t u = it->second; u-- > 0;) index.Add(it->first + u);
    EXPECT_EQ(index.runs(), c.free.size());
    std::vector<uint32_t> out;
    EXPECT_EQ(index.Take(c.count, c.after, c.end, &out), c.expect.size());
    EXPECT_EQ(out, c.expect);
  }
}

TEST(FreeSpaceIndex, TailAndCut) {
  FreeSpaceIndex index;
  index.AddRun(2, 3);
  index.AddRun(10, 6);
  EXPECT_EQ(index.TailStart(16), 10u);
  EXPECT_EQ(index.TailStart(17), FreeSpaceIndex::kNone);
  index.CutAt(12);
  EXPECT_EQ(index.free_units(), 5u);
  std::vector<uint32_t> out;
  index.Take(10, FreeSpaceIndex::kNone, 100, &out);
  EXPECT_EQ(out, (std::vector<uint32_t>{2, 3, 4, 10, 11}));
}

class SpaceTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  std::string path_ = dir_.File("space.cfb");

  static void Put(Storage* s, const std::string& name, const std::vector<uint8_t>& bytes) {
    StreamPtr stream;
    ASSERT_EQ(s->CreateStream(U16(name), &stream), S_OK);
    ASSERT_EQ(stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr), S_OK);
  }
  std::vector<uint32_t> ChainOf(FileEngine* file, const std::string& name) {
    std::shared_ptr<Element> e;
    EXPECT_EQ(file->Find(file->root().get(), U16(name), &e), S_OK);
    EXPECT_EQ(file->Prepare(e.get()), S_OK);
    return e->chain;
  }
};

// The catalogue's pattern before it batched its journal: a small stream made
// and removed between writes leaves a hole low in the file. Lowest-first
// allocation split every later stream across such holes.
TEST_F(SpaceTest, NewAndGrowingStreamsGetWholeRuns) {
  {
    StoragePtr root;
    ASSERT_EQ(CreateCompoundFile(path_, &root), S_OK);
    for (int i = 0; i < 6; ++i) Put(root.get(), "s" + std::to_string(i), Pattern(i, 6000));
    ASSERT_EQ(root->DestroyElement(u"s1"), S_OK);  // a 12-sector hole
    ASSERT_EQ(root->DestroyElement(u"s3"), S_OK);
    Put(root.get(), "hole", Pattern(9, 512 * 5));
    ASSERT_EQ(root->DestroyElement(u"hole"), S_OK);
    Put(root.get(), "whole", Pattern(10, 512 * 20));  // fits no hole
    Put(root.get(), "fits", Pattern(11, 512 * 11));
    // Growing in turns with another stream, 1 KB at a time.
    StreamPtr a, b;
    ASSERT_EQ(root->CreateStream(u"a", &a), S_OK);
    ASSERT_EQ(root->CreateStream(u"b", &b), S_OK);
    auto bytes = Pattern(12, 1024);
    for (int i = 0; i < 40; ++i) {
      ASSERT_EQ(a->Write(bytes.data(), 1024, nullptr), S_OK);
      if (i % 8 == 0) {
        ASSERT_EQ(b->Write(bytes.data(), 1024, nullptr), S_OK);
      }
    }
  }
  std::shared_ptr<FileEngine> file;
  ASSERT_EQ(FileEngine::Open(path_, {}, &file), S_OK);
  auto whole = ChainOf(file.get(), "whole");
  EXPECT_EQ(whole, Units(whole.front(), 20));
  auto fits = ChainOf(file.get(), "fits");
  EXPECT_EQ(fits, Units(fits.front(), 11));
  auto a = ChainOf(file.get(), "a");
  size_t breaks = 0;
  for (size_t i = 1; i < a.size(); ++i) breaks += a[i] != a[i - 1] + 1;
  EXPECT_LE(breaks, 5u) << "80 sectors grown in turns with another stream";
  file.reset();
  EXPECT_TRUE(testing::CheckFile(path_).ok);
}

// A stream grown into a hole below it has a chain that steps back: no
// sector repeats, so it opens and reads whole, in the FAT and the mini FAT.
TEST_F(SpaceTest, AChainThatStepsBackIsNoRepeat) {
  for (size_t size : {size_t{6000}, size_t{900}}) {
    SCOPED_TRACE(size);
    {
      StoragePtr root;
      ASSERT_EQ(CreateCompoundFile(path_, &root), S_OK);
      for (int i = 0; i < 3; ++i) Put(root.get(), "s" + std::to_string(i), Pattern(i, size));
      ASSERT_EQ(root->DestroyElement(u"s0"), S_OK);
      StreamPtr s1;
      ASSERT_EQ(root->OpenStream(u"s1", &s1), S_OK);
      ASSERT_EQ(s1->Seek(0, SeekOrigin::End, nullptr), S_OK);
      auto more = Pattern(7, size / 2);
      ASSERT_EQ(s1->Write(more.data(), static_cast<uint32_t>(more.size()), nullptr), S_OK);
    }
    std::shared_ptr<FileEngine> file;
    ASSERT_EQ(FileEngine::Open(path_, {}, &file), S_OK);
    auto chain = ChainOf(file.get(), "s1");
    ASSERT_FALSE(std::is_sorted(chain.begin(), chain.end())) << "the growth should land below the stream";
    file.reset();
    StoragePtr root;
    ASSERT_EQ(OpenCompoundFile(path_, &root), S_OK);
    StreamPtr s1;
    ASSERT_EQ(root->OpenStream(u"s1", &s1), S_OK);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(testing::ReadAll(s1.get(), &bytes), S_OK);
    auto expect = Pattern(1, size);
    auto more = Pattern(7, size / 2);
    expect.insert(expect.end(), more.begin(), more.end());
    EXPECT_EQ(bytes, expect);
    root.reset();
    std::filesystem::remove(path_);
  }
}

TEST_F(SpaceTest, ReadingASmallStreamReadsLittleOfTheMiniTable) {
  {
    StoragePtr root;
    ASSERT_EQ(CreateCompoundFile(path_, &root), S_OK);
    Put(root.get(), "first", Pattern(1, 100));
    for (int i = 0; i < 1500; ++i) Put(root.get(), "m" + std::to_string(i), Pattern(i, 2000));
  }
  std::shared_ptr<FileEngine> file;
  ASSERT_EQ(FileEngine::Open(path_, {}, &file), S_OK);
  auto chain = ChainOf(file.get(), "first");
  EXPECT_EQ(chain.size(), 2u);
  // About 370 mini FAT sectors in the file.
  EXPECT_LE(file->loaded_mini_fat_sectors(), 8u);
}

TEST_F(SpaceTest, TheMiniStreamShrinksWhenItsStreamsLeaveIt) {
  {
    StoragePtr root;
    ASSERT_EQ(CreateCompoundFile(path_, &root), S_OK);
    Put(root.get(), "keep", Pattern(1, 100));
    for (int i = 0; i < 300; ++i) Put(root.get(), "b" + std::to_string(i), Pattern(i, 3000));
  }
  uint64_t before = 0;
  {
    std::shared_ptr<FileEngine> file;
    ASSERT_EQ(FileEngine::Open(path_, {}, &file), S_OK);
    before = file->mini_stream_size();
  }
  EXPECT_GE(before, 300u * 3000);
  {
    StoragePtr root;
    ASSERT_EQ(OpenCompoundFile(path_, &root), S_OK);
    // Every stream but the first outgrows the mini stream.
    for (int i = 0; i < 300; ++i) {
      StreamPtr s;
      ASSERT_EQ(root->OpenStream(U16("b" + std::to_string(i)), &s), S_OK);
      ASSERT_EQ(s->SetSize(5000), S_OK);
    }
  }
  {
    std::shared_ptr<FileEngine> file;
    ASSERT_EQ(FileEngine::Open(path_, {}, &file), S_OK);
    EXPECT_LE(file->mini_stream_size(), 8u * 512);
  }
  // The space it gave back takes new streams without growing the file.
  const auto size = std::filesystem::file_size(path_);
  {
    StoragePtr root;
    ASSERT_EQ(OpenCompoundFile(path_, &root), S_OK);
    for (int i = 0; i < 100; ++i) Put(root.get(), "n" + std::to_string(i), Pattern(i, 8192));
  }
  EXPECT_LE(std::filesystem::file_size(path_), size + 16 * 1024);
  EXPECT_TRUE(testing::CheckFile(path_).ok);
  StoragePtr root;
  ASSERT_EQ(OpenCompoundFile(path_, &root), S_OK);
  StreamPtr keep;
  ASSERT_EQ(root->OpenStream(u"keep", &keep), S_OK);
  std::vector<uint8_t> got(100);
  ASSERT_EQ(keep->Read(got.data(), 100, nullptr), S_OK);
  EXPECT_EQ(got, Pattern(1, 100));
}

// A copy written whole: every stream in one run, nothing free, the same
// elements; and it takes changes like any other file afterwards.
TEST_F(SpaceTest, ACopyWrittenWholeIsCompactAndStaysUsable) {
  const std::string copy = dir_.File("copy.cfb");
  std::vector<std::string> expected;
  {
    StoragePtr root, sub;
    ASSERT_EQ(CreateCompoundFile(path_, &root), S_OK);
    for (int i = 0; i < 200; ++i) Put(root.get(), "m" + std::to_string(i), Pattern(i, 37 * i % 4000));
    ASSERT_EQ(root->CreateStorage(u"sub", &sub), S_OK);
    Put(sub.get(), "big", Pattern(7, 70000));
    Put(sub.get(), "empty", {});
    for (int i = 0; i < 200; i += 2) ASSERT_EQ(root->DestroyElement(U16("m" + std::to_string(i))), S_OK);
    ASSERT_EQ(testing::DumpTree(root.get(), "", &expected), S_OK);
    ImageElement image;
    ASSERT_EQ(DescribeStorage(root, &image), S_OK);
    uint64_t bytes = 0;
    ASSERT_EQ(WriteCompoundImage(copy, image, &bytes), S_OK);
    EXPECT_EQ(bytes, std::filesystem::file_size(copy));
    EXPECT_EQ(WriteCompoundImage(copy, image, &bytes), STG_E_FILEALREADYEXISTS);
  }
  testing::FileCheck check = testing::CheckFile(copy);
  ASSERT_TRUE(check.ok) << check.error;
  EXPECT_EQ(check.leaked_sectors + check.leaked_mini + check.overlong_chains, 0u);
  {
    StoragePtr root;
    ASSERT_EQ(OpenCompoundFile(copy, &root), S_OK);
    std::vector<std::string> lines;
    ASSERT_EQ(testing::DumpTree(root.get(), "", &lines), S_OK);
    EXPECT_EQ(lines, expected);
    SpaceUsage space;
    ASSERT_EQ(root->Space(&space), S_OK);
    EXPECT_EQ(space.free_bytes, 0u);
  }
  {
    std::shared_ptr<FileEngine> file;
    ASSERT_EQ(FileEngine::Open(copy, {}, &file), S_OK);
    std::shared_ptr<Element> sub, big;
    ASSERT_EQ(file->Find(file->root().get(), u"sub", &sub), S_OK);
    ASSERT_EQ(file->Find(sub.get(), u"big", &big), S_OK);
    ASSERT_EQ(file->Prepare(big.get()), S_OK);
    EXPECT_EQ(big->chain, Units(big->chain.front(), 137));
  }
  {
    StoragePtr root, sub;
    ASSERT_EQ(OpenCompoundFile(copy, &root), S_OK);
    Put(root.get(), "m1", Pattern(50, 5000));  // leaves the mini stream
    Put(root.get(), "new", Pattern(51, 100));
    ASSERT_EQ(root->OpenStorage(u"sub", &sub), S_OK);
    ASSERT_EQ(sub->DestroyElement(u"big"), S_OK);
  }
  check = testing::CheckFile(copy);
  EXPECT_TRUE(check.ok) << check.error;
}

TEST(CompoundImage, RefusesNamesTheFormatCannotHold) {
  testing::TempDir dir;
  const std::string none;
  for (const auto& names : {std::vector<std::u16string>{u"same", u"SAME"}, {u"a/b"}, {std::u16string(32, u'x')}}) {
    ImageElement root;
    root.storage = true;
    for (const auto& n : names) root.children.push_back(ImageElement::Stream(n, &none));
    uint64_t bytes = 0;
    EXPECT_EQ(WriteCompoundImage(dir.File("bad.cfb"), root, &bytes), STG_E_INVALIDNAME);
    EXPECT_FALSE(std::filesystem::exists(dir.File("bad.cfb")));
  }
}

}  // namespace
}  // namespace vantrel::storage
