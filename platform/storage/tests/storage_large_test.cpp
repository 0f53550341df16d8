// Large files (FAT beyond the header's 109 sectors, DIFAT sectors), lazy
// table loading, and a file rewritten many times that does not grow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/storage/compound_file.h"
#include "platform/storage/file_engine.h"
#include "platform/storage/tests/file_check.h"
#include "platform/storage/tests/test_support.h"

namespace vantrel::storage {
namespace {

using testing::Pattern;
using testing::U16;

// Returns the first failing HRESULT instead of asserting, so the caller's ASSERT_EQ reports the
// line of the step that failed. An empty vector still creates the stream and writes zero bytes.
HRESULT Put(Storage* s, const std::string& name, const std::vector<uint8_t>& bytes) {
  StreamPtr stream;
  if (HRESULT hr = s->CreateStream(U16(name), &stream); FAILED(hr)) return hr;
  return stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr);
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. If the open fails, the
// failure is recorded and an empty vector comes back, so the caller's comparison with non-empty
// bytes fails as well.
std::vector<uint8_t> Get(Storage* s, const std::string& name) {
  StreamPtr stream;
  std::vector<uint8_t> bytes;
  EXPECT_EQ(s->OpenStream(U16(name), &stream), S_OK);
  if (stream) {
    EXPECT_EQ(testing::ReadAll(stream.get(), &bytes), S_OK);
  }
  return bytes;
}

TEST(LargeFile, StreamsBeyondTheHeaderFatListUseDifatSectors) {
  testing::TempDir dir;
  const std::string path = dir.File("large.cfb");
  const auto big = Pattern(1, 40 * 1024 * 1024 + 77);  // 640 FAT sectors: 5 DIFAT sectors
  {
    // The inner scope closes the stream and the storage before CheckFile reads the file by its
    // path.
    StoragePtr root;
    ASSERT_EQ(CreateCompoundFile(path, &root), S_OK);
    // 100 bytes is under the format's 4096-byte cutoff, so this stream belongs in the mini stream,
    // while the 5000 bytes of "after" need ordinary sectors. Together they check both kinds of
    // storage around the big stream.
    ASSERT_EQ(Put(root.get(), "small", Pattern(2, 100)), S_OK);
    // Written in pieces, as a caller streaming data would.
    StreamPtr s;
    ASSERT_EQ(root->CreateStream(u"big", &s), S_OK);
    // 1000003 is 1953 sectors of 512 bytes plus 67, so the pieces after the first start inside a
    // sector and must join up with bytes already written. The 42nd and last piece is the shorter
    // rest of 942994 bytes.
    for (size_t off = 0; off < big.size(); off += 1000003)
      ASSERT_EQ(s->Write(big.data() + off, static_cast<uint32_t>(std::min<size_t>(1000003, big.size() - off)), nullptr),
                S_OK);
    ASSERT_EQ(Put(root.get(), "after", Pattern(3, 5000)), S_OK);
  }
  const testing::FileCheck check = testing::CheckFile(path);
  ASSERT_TRUE(check.ok) << check.error;
  EXPECT_GE(check.difat_sectors, 4u);
  EXPECT_EQ(check.leaked_sectors, 0u);
  StoragePtr root;
  ASSERT_EQ(OpenCompoundFile(path, &root), S_OK);
  EXPECT_EQ(Get(root.get(), "big"), big);
  EXPECT_EQ(Get(root.get(), "small"), Pattern(2, 100));
  EXPECT_EQ(Get(root.get(), "after"), Pattern(3, 5000));
  // Shrinking and removing give the space back to later streams.
  StreamPtr s;
  ASSERT_EQ(root->OpenStream(u"big", &s), S_OK);
  // Cutting to 1000 bytes frees the roughly 82,000 sectors the stream held. The refill below needs
  // 61,440 sectors, so it must fit in them without changing the file size.
  ASSERT_EQ(s->SetSize(1000), S_OK);
  s.reset();
  root.reset();
  // Taken only after both handles are gone, so that it is the size of a closed file and compares
  // fairly with the one after the refill.
  const size_t size = testing::ReadFileBytes(path).size();
  ASSERT_EQ(OpenCompoundFile(path, &root), S_OK);
  ASSERT_EQ(Put(root.get(), "refill", Pattern(4, 30 * 1024 * 1024)), S_OK);
  root.reset();
  EXPECT_EQ(testing::ReadFileBytes(path).size(), size);
  EXPECT_TRUE(testing::CheckFile(path).ok);
}

TEST(LargeFile, OpeningReadsOnlyTheFatSectorsItNeeds) {
  testing::TempDir dir;
  const std::string path = dir.File("fifty.cfb");
  {
    StoragePtr root;
    ASSERT_EQ(CreateCompoundFile(path, &root), S_OK);
    ASSERT_EQ(Put(root.get(), "header", Pattern(1, 200)), S_OK);
    ASSERT_EQ(Put(root.get(), "bulk", Pattern(2, 50 * 1024 * 1024)), S_OK);
  }
  std::shared_ptr<FileEngine> file;
  ASSERT_EQ(FileEngine::Open(path, {}, &file), S_OK);
  // 800 FAT sectors in the file; opening needs the directory's and the
  // mini stream's entries only.
  EXPECT_LE(file->loaded_fat_sectors(), 64u);
  std::shared_ptr<Element> header;
  ASSERT_EQ(file->Find(file->root().get(), u"header", &header), S_OK);
  // Find and Prepare together must stay under the same limit as opening did, since the counter
  // covers the whole life of this engine. Reading the FAT to the end would take it to about 800.
  ASSERT_EQ(file->Prepare(header.get()), S_OK);
  EXPECT_LE(file->loaded_fat_sectors(), 64u);
}

// The catalogue's pattern: buckets rewritten in place and cut, attachments
// replaced, records deleted, over and over. The file grows to what its
// peak contents need within the first rounds and stays there.
TEST(LargeFile, FileRewrittenFifteenHundredTimesDoesNotGrow) {
  testing::TempDir dir;
  const std::string path = dir.File("catalogue.cfb");
  {
    StoragePtr root, data;
    ASSERT_EQ(CreateCompoundFile(path, &root), S_OK);
    ASSERT_EQ(Put(root.get(), "root", Pattern(0, 12)), S_OK);
    ASSERT_EQ(root->CreateStorage(u"cd_data", &data), S_OK);
  }
  // The standard fixes the sequence mt19937 gives for a seed, and plain remainders avoid
  // library-dependent distributions, so a failing round can be repeated exactly.
  std::mt19937 rng(5);
  size_t settled = 0;
  for (int round = 0; round < 1500; ++round) {
    StoragePtr root, data;
    ASSERT_EQ(OpenCompoundFile(path, &root), S_OK);
    ASSERT_EQ(root->OpenStorage(u"cd_data", &data), S_OK);
    for (int k = 0; k < 3; ++k) {
      // With 40 bucket names below 12000 bytes and 30 attachments below 60000, the contents can
      // never exceed about 2.3 MB, however many rounds run. Growth past that level must come from
      // space that was not reused.
      const std::string bucket = "B" + std::to_string(rng() % 40) + "-";
      StreamPtr s;
      if (data->OpenStream(U16(bucket), &s) != S_OK) {
        ASSERT_EQ(data->CreateStream(U16(bucket), &s), S_OK);
      }
      const auto bytes = Pattern(static_cast<uint32_t>(round), rng() % 12000);
      ASSERT_EQ(s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr), S_OK);
      // Write replaces bytes from the start but leaves a longer old tail: 3000 bytes over a bucket
      // of 10000 would keep 7000 stale ones without this cut.
      ASSERT_EQ(s->SetSize(bytes.size()), S_OK);
    }
    const std::string attachment = "cover" + std::to_string(rng() % 30);
    if (rng() % 4 == 0) {
      // The result is ignored because the attachment may not have been created yet or may already
      // be deleted.
      data->DestroyElement(U16(attachment));
    } else {
      // The name often exists already, so this relies on CreateStream replacing an existing
      // stream.
      ASSERT_EQ(Put(data.get(), attachment, Pattern(7, rng() % 60000)), S_OK);
    }
    StreamPtr stamp;
    ASSERT_EQ(root->OpenStream(u"root", &stamp), S_OK);
    ASSERT_EQ(stamp->Write(&round, 4, nullptr), S_OK);
    data.reset();
    stamp.reset();
    root.reset();
    const size_t size = std::filesystem::file_size(path);
    // Rounds 0 to 500 set the peak, and later rounds may exceed it by a quarter at most: a peak of
    // 2,000,000 bytes allows 2,500,000.
    if (round <= 500) settled = std::max(settled, size);
    if (round > 500) {
      ASSERT_LE(size, settled * 5 / 4) << "round " << round;
    }
  }
  const testing::FileCheck check = testing::CheckFile(path);
  ASSERT_TRUE(check.ok) << check.error;
  std::printf("size over the first 500 rounds at most %zu, after 1500: %zu\n", settled,
              static_cast<size_t>(std::filesystem::file_size(path)));
  EXPECT_EQ(check.leaked_sectors, 0u);
  EXPECT_EQ(check.leaked_mini, 0u);
  EXPECT_EQ(check.overlong_chains, 0u);
  EXPECT_LE(check.max_depth, 14u);
}

}  // namespace
}  // namespace vantrel::storage
