// Behaviour of the public interface: elements, names, stream bytes and
// sizes, handles, and the mini stream boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include "platform/storage/compound_file.h"
#include "platform/storage/tests/file_check.h"
#include "platform/storage/tests/test_support.h"

namespace vantrel::storage {
namespace {

using testing::Pattern;
using testing::ReadAll;
using testing::TempDir;
using testing::U16;

std::vector<uint8_t> Contents(Storage* storage, const std::u16string& name) {
  StreamPtr stream;
  EXPECT_EQ(storage->OpenStream(name, &stream), S_OK);
  std::vector<uint8_t> bytes;
  if (stream) {
    EXPECT_EQ(ReadAll(stream.get(), &bytes), S_OK);
  }
  return bytes;
}

void Put(Storage* storage, const std::u16string& name, const std::vector<uint8_t>& bytes) {
  StreamPtr stream;
  ASSERT_EQ(storage->CreateStream(name, &stream), S_OK);
  uint32_t written = 0;
  ASSERT_EQ(stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &written), S_OK);
  ASSERT_EQ(written, bytes.size());
}

class StorageTest : public ::testing::Test {
 protected:
  StoragePtr Create() {
    StoragePtr root;
    EXPECT_EQ(CreateCompoundFile(path_, &root), S_OK);
    return root;
  }
  StoragePtr Reopen() {
    StoragePtr root;
    EXPECT_EQ(OpenCompoundFile(path_, &root), S_OK);
    return root;
  }
  TempDir dir_;
  std::string path_ = dir_.File("test.cfb");
};

TEST_F(StorageTest, CreateFailsWhenTheFileExists) {
  { StoragePtr root = Create(); }
  StoragePtr again;
  EXPECT_EQ(CreateCompoundFile(path_, &again), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(again, nullptr);
}

TEST_F(StorageTest, OpenOfAMissingFileIsFileNotFound) {
  StoragePtr root;
  EXPECT_EQ(OpenCompoundFile(dir_.File("missing"), &root), STG_E_FILENOTFOUND);
}

TEST_F(StorageTest, ElementsSurviveReopenInNameOrder) {
  {
    StoragePtr root = Create();
    StoragePtr sub, inner;
    ASSERT_EQ(root->CreateStorage(u"cd_data", &sub), S_OK);
    ASSERT_EQ(sub->CreateStorage(u"inner", &inner), S_OK);
    Put(inner.get(), u"deep", Pattern(1, 5000));
    Put(root.get(), u"root", Pattern(2, 12));
    Put(root.get(), u"global", Pattern(3, 4));
    Put(sub.get(), u"7A0-", Pattern(4, 300));
    StoragePtr empty;
    ASSERT_EQ(root->CreateStorage(u"win_cd_data", &empty), S_OK);
  }
  StoragePtr root = Reopen();
  std::vector<std::string> lines;
  ASSERT_EQ(testing::DumpTree(root.get(), "", &lines), S_OK);
  // Shorter names sort first, then case-insensitively.
  std::vector<std::string> names;
  for (auto& l : lines) names.push_back(l.substr(0, l.find(' ', 2)));
  EXPECT_EQ(names, (std::vector<std::string>{"F root", "F global", "D cd_data", "F cd_data/7A0-", "D cd_data/inner",
                                             "F cd_data/inner/deep", "D win_cd_data"}));
  StoragePtr sub, inner;
  ASSERT_EQ(root->OpenStorage(u"CD_DATA", &sub), S_OK);
  ASSERT_EQ(sub->OpenStorage(u"inner", &inner), S_OK);
  EXPECT_EQ(Contents(inner.get(), u"DEEP"), Pattern(1, 5000));
  EXPECT_EQ(Contents(root.get(), u"root"), Pattern(2, 12));
}

TEST_F(StorageTest, NamesAreCheckedAndCompareWithoutCase) {
  StoragePtr root = Create();
  StreamPtr stream;
  for (const std::u16string& bad : {std::u16string(), std::u16string(32, u'a'), std::u16string(u"a/b"),
                                    std::u16string(u"a\\b"), std::u16string(u"a:b"), std::u16string(u"a!b")}) {
    EXPECT_EQ(root->CreateStream(bad, &stream), STG_E_INVALIDNAME);
    EXPECT_EQ(root->OpenStream(bad, &stream), STG_E_INVALIDNAME);
  }
  EXPECT_EQ(root->CreateStream(std::u16string(31, u'a'), &stream), S_OK);
  Put(root.get(), u"Ärger", Pattern(1, 3));
  EXPECT_EQ(Contents(root.get(), u"äRGER"), Pattern(1, 3));
  std::vector<ElementInfo> items;
  ASSERT_EQ(root->Enumerate(&items), S_OK);
  EXPECT_EQ(items.size(), 2u);
}

TEST_F(StorageTest, CreateReplacesAndOldHandlesAreReverted) {
  StoragePtr root = Create();
  Put(root.get(), u"s", Pattern(1, 10000));
  StreamPtr old;
  ASSERT_EQ(root->OpenStream(u"s", &old), S_OK);
  StreamPtr fresh;
  ASSERT_EQ(root->CreateStream(u"S", &fresh), S_OK);
  uint64_t size = 1;
  EXPECT_EQ(fresh->Stat(&size), S_OK);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(old->Stat(&size), STG_E_REVERTED);
  // A storage replaces a stream and the other way round.
  StoragePtr storage;
  ASSERT_EQ(root->CreateStorage(u"s", &storage), S_OK);
  EXPECT_EQ(fresh->Stat(&size), STG_E_REVERTED);
  Put(storage.get(), u"child", Pattern(2, 10));
  ASSERT_EQ(root->CreateStream(u"s", &fresh), S_OK);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(storage->Enumerate(nullptr), STG_E_REVERTED);
  StreamPtr missing;
  EXPECT_EQ(root->OpenStorage(u"s", &storage), STG_E_FILENOTFOUND);
  EXPECT_EQ(root->OpenStream(u"nothing", &missing), STG_E_FILENOTFOUND);
}

TEST_F(StorageTest, DestroyIsRecursiveAndFreesEverything) {
  StoragePtr root = Create();
  StoragePtr a, b;
  ASSERT_EQ(root->CreateStorage(u"a", &a), S_OK);
  ASSERT_EQ(a->CreateStorage(u"b", &b), S_OK);
  Put(b.get(), u"big", Pattern(1, 100000));
  Put(b.get(), u"small", Pattern(2, 100));
  StreamPtr held;
  ASSERT_EQ(b->OpenStream(u"big", &held), S_OK);
  ASSERT_EQ(root->DestroyElement(u"a"), S_OK);
  EXPECT_EQ(root->DestroyElement(u"a"), STG_E_FILENOTFOUND);
  uint64_t size = 0;
  EXPECT_EQ(held->Stat(&size), STG_E_REVERTED);
  EXPECT_EQ(b->Enumerate(nullptr), STG_E_REVERTED);
  root.reset();
  a.reset();
  b.reset();
  held.reset();
  const size_t before = testing::ReadFileBytes(path_).size();
  // The freed sectors take the same data again without growing the file.
  root = Reopen();
  Put(root.get(), u"again", Pattern(3, 100000));
  Put(root.get(), u"tiny", Pattern(4, 100));
  root.reset();
  EXPECT_EQ(testing::ReadFileBytes(path_).size(), before);
}

TEST_F(StorageTest, ReadWriteSeekAndSetSize) {
  StoragePtr root = Create();
  StreamPtr s;
  ASSERT_EQ(root->CreateStream(u"s", &s), S_OK);
  std::vector<uint8_t> model;
  std::mt19937 rng(7);
  // Random writes, seeks and size changes against a byte vector.
  for (int step = 0; step < 400; ++step) {
    const int op = static_cast<int>(rng() % 4);
    if (op < 2) {
      const size_t pos = rng() % 20000;
      const size_t n = rng() % (rng() % 2 ? 300 : 9000);
      auto bytes = Pattern(static_cast<uint32_t>(step), n);
      ASSERT_EQ(s->Seek(static_cast<int64_t>(pos), SeekOrigin::Set, nullptr), S_OK);
      ASSERT_EQ(s->Write(bytes.data(), static_cast<uint32_t>(n), nullptr), S_OK);
      if (n > 0 && model.size() < pos + n) model.resize(pos + n, 0);
      std::copy(bytes.begin(), bytes.end(), model.begin() + static_cast<long>(pos));
    } else if (op == 2) {
      const size_t size = rng() % 2 ? rng() % 5000 : rng() % 20000;
      ASSERT_EQ(s->SetSize(size), S_OK);
      model.resize(size, 0);
    } else {
      std::vector<uint8_t> got;
      ASSERT_EQ(ReadAll(s.get(), &got), S_OK);
      ASSERT_EQ(got, model) << "step " << step;
    }
  }
  s.reset();
  root.reset();
  root = Reopen();
  EXPECT_EQ(Contents(root.get(), u"s"), model);
}

TEST_F(StorageTest, SeekOriginsAndReadAtTheEnd) {
  StoragePtr root = Create();
  Put(root.get(), u"s", Pattern(1, 100));
  StreamPtr s;
  ASSERT_EQ(root->OpenStream(u"s", &s), S_OK);
  uint64_t pos = 0;
  EXPECT_EQ(s->Seek(-10, SeekOrigin::End, &pos), S_OK);
  EXPECT_EQ(pos, 90u);
  EXPECT_EQ(s->Seek(5, SeekOrigin::Current, &pos), S_OK);
  EXPECT_EQ(pos, 95u);
  uint8_t buffer[64];
  uint32_t got = 0;
  EXPECT_EQ(s->Read(buffer, sizeof buffer, &got), S_OK);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(s->Read(buffer, sizeof buffer, &got), S_OK);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(s->Seek(-1, SeekOrigin::Set, &pos), STG_E_INVALIDFUNCTION);
  // Writing past the end leaves zeros in the gap.
  EXPECT_EQ(s->Seek(200, SeekOrigin::Set, nullptr), S_OK);
  EXPECT_EQ(s->Write("x", 1, nullptr), S_OK);
  auto bytes = Contents(root.get(), u"s");
  ASSERT_EQ(bytes.size(), 201u);
  EXPECT_EQ(bytes[150], 0);
  EXPECT_EQ(bytes[200], 'x');
}

// Sizes around the mini stream cutoff, grown and shrunk across it.
TEST_F(StorageTest, MiniStreamBoundaries) {
  const std::vector<size_t> sizes = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 9000, 4095, 10, 4096, 0, 4097};
  {
    StoragePtr root = Create();
    for (size_t size : sizes) Put(root.get(), U16("fixed" + std::to_string(size)), Pattern(9, size));
    StreamPtr s;
    ASSERT_EQ(root->CreateStream(u"moving", &s), S_OK);
    std::vector<uint8_t> model;
    for (size_t i = 0; i < sizes.size(); ++i) {
      const size_t size = sizes[i];
      if (size > model.size() && i % 2 == 0) {
        auto more = Pattern(static_cast<uint32_t>(i), size - model.size());
        ASSERT_EQ(s->Seek(0, SeekOrigin::End, nullptr), S_OK);
        ASSERT_EQ(s->Write(more.data(), static_cast<uint32_t>(more.size()), nullptr), S_OK);
        model.insert(model.end(), more.begin(), more.end());
      } else {
        ASSERT_EQ(s->SetSize(size), S_OK);
        model.resize(size, 0);
      }
      std::vector<uint8_t> got;
      ASSERT_EQ(ReadAll(s.get(), &got), S_OK);
      ASSERT_EQ(got, model) << "size " << size;
      for (size_t fixed : sizes) ASSERT_EQ(Contents(root.get(), U16("fixed" + std::to_string(fixed))), Pattern(9, fixed));
    }
  }
  StoragePtr root = Reopen();
  for (size_t size : sizes) EXPECT_EQ(Contents(root.get(), U16("fixed" + std::to_string(size))), Pattern(9, size));
}

TEST_F(StorageTest, HandlesKeepTheFileOpen) {
  StreamPtr stream;
  {
    StoragePtr root = Create();
    ASSERT_EQ(root->CreateStream(u"s", &stream), S_OK);
  }
  EXPECT_EQ(stream->Write("abc", 3, nullptr), S_OK);
  StoragePtr other;
  EXPECT_EQ(OpenCompoundFile(path_, &other), STG_E_SHAREVIOLATION);
  stream.reset();
  StoragePtr root = Reopen();
  EXPECT_EQ(Contents(root.get(), u"s"), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST_F(StorageTest, ManyElementsInsertedAndRemovedInRandomOrder) {
  std::map<std::string, uint32_t> model;
  std::mt19937 rng(11);
  {
    StoragePtr root = Create();
    for (int i = 0; i < 3000; ++i) {
      std::string name = "n" + std::to_string(rng() % 1500);
      if (model.count(name) && rng() % 3 == 0) {
        ASSERT_EQ(root->DestroyElement(U16(name)), S_OK);
        model.erase(name);
      } else {
        Put(root.get(), U16(name), Pattern(static_cast<uint32_t>(i), 8));
        model[name] = static_cast<uint32_t>(i);
      }
    }
  }
  StoragePtr root = Reopen();
  std::vector<ElementInfo> items;
  ASSERT_EQ(root->Enumerate(&items), S_OK);
  ASSERT_EQ(items.size(), model.size());
  for (const auto& [name, seed] : model) ASSERT_EQ(Contents(root.get(), U16(name)), Pattern(seed, 8)) << name;
}

// Names arriving in sorted order (bucket names, say) must not make the
// sibling tree a list: other readers walk it recursively.
TEST_F(StorageTest, SortedInsertionsKeepTheTreeShallowAndOrdered) {
  {
    StoragePtr root = Create();
    for (int i = 0; i < 4096; i += 2) {
      char name[8];
      std::snprintf(name, sizeof name, "%03X-", i);
      Put(root.get(), U16(name), Pattern(static_cast<uint32_t>(i), 8));
    }
    for (int i = 0; i < 4096; i += 6) {
      char name[8];
      std::snprintf(name, sizeof name, "%03X-", i);
      ASSERT_EQ(root->DestroyElement(U16(name)), S_OK);
    }
  }
  const testing::FileCheck check = testing::CheckFile(path_);
  ASSERT_TRUE(check.ok) << check.error;
  EXPECT_LE(check.max_depth, static_cast<uint32_t>(std::log(2048.0) / std::log(1.5)) + 2);
  EXPECT_EQ(check.leaked_sectors + check.leaked_mini, 0u);
}

// Rebalancing the root's tree moves storage entries to new places; their
// children, learnt before the move or after it, still belong to them.
TEST_F(StorageTest, StoragesMovedByRebalancingKeepTheirChildren) {
  auto name_of = [](char prefix, int i) { return U16(prefix + std::to_string(100 + i)); };
  {
    StoragePtr root = Create();
    for (int i = 0; i < 60; ++i) {
      StoragePtr s;
      ASSERT_EQ(root->CreateStorage(name_of('d', i), &s), S_OK);
      Put(s.get(), u"inner", Pattern(static_cast<uint32_t>(i), 8));
    }
  }
  StoragePtr root = Reopen();
  std::vector<StoragePtr> storages(60);
  for (int i = 0; i < 60; ++i) {
    ASSERT_EQ(root->OpenStorage(name_of('d', i), &storages[i]), S_OK);
    EXPECT_EQ(Contents(storages[i].get(), u"inner"), Pattern(static_cast<uint32_t>(i), 8));
  }
  for (int i = 0; i < 60; ++i) {  // sorted names: the root's tree is rebuilt often
    StoragePtr s;
    ASSERT_EQ(root->CreateStorage(name_of('e', i), &s), S_OK);
  }
  for (int i = 0; i < 60; ++i) {
    StreamPtr missing;
    EXPECT_EQ(storages[i]->OpenStream(u"other", &missing), STG_E_FILENOTFOUND) << i;
    Put(storages[i].get(), u"zz", Pattern(1, 8));
    std::vector<ElementInfo> items;
    ASSERT_EQ(storages[i]->Enumerate(&items), S_OK) << i;
    EXPECT_EQ(items.size(), 2u) << i;
  }
  storages.clear();
  root.reset();
  const testing::FileCheck check = testing::CheckFile(path_);
  ASSERT_TRUE(check.ok) << check.error;
}

TEST(StorageThreads, IndependentFilesInDifferentThreads) {
  TempDir dir;
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const std::string path = dir.File("t" + std::to_string(t) + ".cfb");
      for (int round = 0; round < 20; ++round) {
        StoragePtr root;
        HRESULT hr = round == 0 ? CreateCompoundFile(path, &root) : OpenCompoundFile(path, &root);
        StreamPtr s;
        if (FAILED(hr) || FAILED(root->CreateStream(U16("s" + std::to_string(round % 5)), &s))) {
          ++failures[t];
          continue;
        }
        auto bytes = Pattern(static_cast<uint32_t>(round), 1000 + 700 * static_cast<size_t>(round));
        if (FAILED(s->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr))) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(failures[t], 0);
    EXPECT_TRUE(testing::CheckFile(dir.File("t" + std::to_string(t) + ".cfb")).ok);
  }
}

}  // namespace
}  // namespace vantrel::storage
