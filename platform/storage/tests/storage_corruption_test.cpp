// Damaged files, made by changing real bytes of real files: each is refused
// with a storage error, at open or when the damaged stream is opened, and
// undamaged streams stay readable where the damage allows.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/storage/cfb_format.h"
#include "platform/storage/compound_file.h"
#include "platform/storage/tests/test_support.h"

namespace vantrel::storage {
namespace {

using testing::Pattern;
using testing::U16;
using Bytes = std::vector<uint8_t>;

// Opens the file, walks every element and reads every stream; returns the
// first failure (or S_OK) and counts the streams that read fully.
HRESULT ReadEverything(const std::string& path, int* readable = nullptr) {
  StoragePtr root;
  if (HRESULT hr = OpenCompoundFile(path, &root); FAILED(hr)) return hr;
  HRESULT first = S_OK;
  int ok = 0;
  std::function<void(Storage*)> walk = [&](Storage* s) {
    std::vector<ElementInfo> items;
    if (HRESULT hr = s->Enumerate(&items); FAILED(hr)) {
      if (first == S_OK) first = hr;
      return;
    }
    for (const ElementInfo& item : items) {
      if (item.type == ElementInfo::Type::Storage) {
        StoragePtr child;
        HRESULT hr = s->OpenStorage(item.name, &child);
        if (SUCCEEDED(hr)) walk(child.get());
        else if (first == S_OK) first = hr;
        continue;
      }
      StreamPtr stream;
      std::vector<uint8_t> data;
      HRESULT hr = s->OpenStream(item.name, &stream);
      if (SUCCEEDED(hr)) hr = testing::ReadAll(stream.get(), &data);
      if (SUCCEEDED(hr)) ++ok;
      else if (first == S_OK) first = hr;
    }
  };
  walk(root.get());
  if (readable) *readable = ok;
  return first;
}

class Corruption : public ::testing::Test {
 protected:
  void SetUp() override {
    StoragePtr root;
    ASSERT_EQ(CreateCompoundFile(path_, &root), S_OK);
    Put(root.get(), "small", 300);
    Put(root.get(), "large", 20000);
    Put(root.get(), "other", 9000);
    StoragePtr sub;
    ASSERT_EQ(root->CreateStorage(u"sub", &sub), S_OK);
    Put(sub.get(), "inner", 100);
    root.reset();
    good_ = testing::ReadFileBytes(path_);
    ASSERT_TRUE(cfb::DecodeHeader(good_.data(), &header_) == S_OK);
  }
  void Put(Storage* s, const std::string& name, size_t n) {
    StreamPtr stream;
    ASSERT_EQ(s->CreateStream(U16(name), &stream), S_OK);
    auto bytes = Pattern(static_cast<uint32_t>(n), n);
    ASSERT_EQ(stream->Write(bytes.data(), static_cast<uint32_t>(n), nullptr), S_OK);
  }
  // Offset of directory entry `name` in the good file.
  size_t EntryOffset(const std::u16string& name) const {
    for (size_t off = cfb::SectorOffset(header_.first_dir_sector); off + 128 <= good_.size(); off += 128) {
      cfb::DirEntry e;
      if (cfb::DecodeDirEntry(good_.data() + off, &e) == S_OK && e.type != 0 && e.name == name) return off;
    }
    ADD_FAILURE() << "no entry";
    return 0;
  }
  uint32_t StartOf(const std::u16string& name) const { return cfb::Get32(good_.data() + EntryOffset(name) + 116); }
  HRESULT With(const std::function<void(Bytes&)>& damage, int* readable = nullptr) {
    Bytes bad = good_;
    damage(bad);
    testing::WriteFileBytes(damaged_, bad);
    return ReadEverything(damaged_, readable);
  }

  testing::TempDir dir_;
  std::string path_ = dir_.File("good.cfb");
  std::string damaged_ = dir_.File("bad.cfb");
  Bytes good_;
  cfb::Header header_;
};

TEST_F(Corruption, TheUndamagedFileReads) {
  int readable = 0;
  EXPECT_EQ(ReadEverything(path_, &readable), S_OK);
  EXPECT_EQ(readable, 4);
}

TEST_F(Corruption, HeaderDamageIsAnInvalidHeader) {
  struct Case { const char* what; size_t offset; uint8_t value; };
  for (const Case& c : {Case{"signature", 0, 0x00}, Case{"signature end", 7, 0x00}, Case{"byte order", 28, 0xFF},
                        Case{"major version", 26, 4}, Case{"sector shift", 30, 12}, Case{"mini shift", 32, 7},
                        Case{"mini cutoff", 57, 0x20}}) {
    EXPECT_EQ(With([&](Bytes& b) { b[c.offset] = c.value; }), STG_E_INVALIDHEADER) << c.what;
  }
  EXPECT_EQ(With([](Bytes& b) { b.resize(100); }), STG_E_INVALIDHEADER);
  EXPECT_EQ(With([](Bytes& b) { b.clear(); }), STG_E_INVALIDHEADER);
}

TEST_F(Corruption, TableDamageIsRefusedAtOpen) {
  auto put32 = [](Bytes& b, size_t off, uint32_t v) { cfb::Put32(b.data() + off, v); };
  struct Case { const char* what; std::function<void(Bytes&)> damage; };
  const uint32_t dir = header_.first_dir_sector;
  const size_t fat = cfb::SectorOffset(header_.difat[0]);
  const std::vector<Case> cases = {
      {"FAT count past the file", [&](Bytes& b) { put32(b, 44, 100000); }},
      {"FAT count zero", [&](Bytes& b) { put32(b, 44, 0); }},
      {"FAT sector out of range", [&](Bytes& b) { put32(b, 76, 0x00FFFFFF); }},
      {"directory start out of range", [&](Bytes& b) { put32(b, 48, 5000); }},
      {"directory chain loops", [&](Bytes& b) { put32(b, fat + 4 * dir, dir); }},
      {"directory chain hits a free sector", [&](Bytes& b) { put32(b, fat + 4 * dir, cfb::kFreeSector); }},
      {"DIFAT chain out of range", [&](Bytes& b) { put32(b, 44, 110); put32(b, 68, 0x7FFFFFFF); }},
      {"root entry type", [&](Bytes& b) { b[cfb::SectorOffset(dir) + 66] = 2; }},
      {"root child loops to root", [&](Bytes& b) { put32(b, cfb::SectorOffset(dir) + 76, 0); }},
      {"child link out of range", [&](Bytes& b) { put32(b, cfb::SectorOffset(dir) + 76, 4000); }},
      {"sibling loop", [&](Bytes& b) {
         size_t e = EntryOffset(u"large");
         put32(b, e + 68, (static_cast<uint32_t>((e - cfb::SectorOffset(dir)) / 128)));
       }},
      {"entry name length", [&](Bytes& b) { cfb::Put16(b.data() + EntryOffset(u"other") + 64, 200); }},
      {"entry of unknown type", [&](Bytes& b) { b[EntryOffset(u"other") + 66] = 3; }},
      {"stream larger than the file", [&](Bytes& b) { put32(b, EntryOffset(u"large") + 120, 0x7FFFFFFF); }},
      {"mini stream larger than the file", [&](Bytes& b) { put32(b, cfb::SectorOffset(dir) + 120, 0x7FFFFF00); }},
      {"duplicate name", [&](Bytes& b) {
         size_t e = EntryOffset(u"large");
         cfb::Put16(b.data() + e, 'o'); cfb::Put16(b.data() + e + 2, 't'); cfb::Put16(b.data() + e + 4, 'h');
         cfb::Put16(b.data() + e + 6, 'e'); cfb::Put16(b.data() + e + 8, 'r'); cfb::Put16(b.data() + e + 64, 12);
       }},
  };
  for (const Case& c : cases) {
    HRESULT hr = With(c.damage);
    EXPECT_TRUE(hr == STG_E_DOCFILECORRUPT || hr == STG_E_INVALIDHEADER) << c.what << " " << std::hex << hr;
  }
}

TEST_F(Corruption, DamageInsideOneStreamSparesTheOthers) {
  const size_t fat = cfb::SectorOffset(header_.difat[0]);
  auto put32 = [](Bytes& b, size_t off, uint32_t v) { cfb::Put32(b.data() + off, v); };
  const uint32_t large = StartOf(u"large");
  const size_t mini_fat = cfb::SectorOffset(header_.first_mini_fat_sector);
  const uint32_t small = StartOf(u"small");
  struct Case { const char* what; std::function<void(Bytes&)> damage; int readable; };
  const std::vector<Case> cases = {
      {"chain loops", [&](Bytes& b) { put32(b, fat + 4 * (large + 3), large); }, 3},
      {"chain loops back far from its end", [&](Bytes& b) { put32(b, fat + 4 * (large + 38), large + 1); }, 3},
      {"mini chain loops", [&](Bytes& b) { put32(b, mini_fat + 4 * (small + 3), small); }, 3},
      {"chain ends early", [&](Bytes& b) { put32(b, fat + 4 * (large + 3), cfb::kEndOfChain); }, 3},
      {"chain leaves the file", [&](Bytes& b) { put32(b, fat + 4 * (large + 3), 90000); }, 3},
      {"chain start out of range", [&](Bytes& b) { put32(b, EntryOffset(u"large") + 116, 70000); }, 3},
      {"mini chain start out of range", [&](Bytes& b) { put32(b, EntryOffset(u"small") + 116, 9999); }, 3},
      {"mini FAT start out of range", [&](Bytes& b) { put32(b, 60, 77777); }, 2},
      // Cuts off a later stream too, whose entry is then refused as soon as
      // the root's tree is walked, so the root does not enumerate.
      {"truncated in the middle of a stream", [&](Bytes& b) { b.resize(cfb::SectorOffset(large + 10) + 100); }, 0},
  };
  for (const Case& c : cases) {
    int readable = -1;
    EXPECT_EQ(With(c.damage, &readable), STG_E_DOCFILECORRUPT) << c.what;
    EXPECT_EQ(readable, c.readable) << c.what;
  }
}

// Small streams are read through only as much of the mini stream's own
// chain as leads to them: a chain cut short spares the streams before the
// cut; those after it, and any change to the mini stream, are refused.
TEST(MiniStreamDamage, ACutChainSparesTheStreamsBeforeIt) {
  testing::TempDir dir;
  const std::string path = dir.File("mini.cfb");
  {
    StoragePtr root;
    ASSERT_EQ(CreateCompoundFile(path, &root), S_OK);
    for (uint32_t i = 0; i < 20; ++i) {
      StreamPtr stream;
      ASSERT_EQ(root->CreateStream(U16("s" + std::to_string(i)), &stream), S_OK);
      auto bytes = Pattern(i, 2000);
      ASSERT_EQ(stream->Write(bytes.data(), 2000, nullptr), S_OK);
    }
  }
  Bytes file = testing::ReadFileBytes(path);
  cfb::Header header;
  ASSERT_EQ(cfb::DecodeHeader(file.data(), &header), S_OK);
  // The root entry (the first of the directory) holds the mini stream's start.
  uint32_t sector = cfb::Get32(file.data() + cfb::SectorOffset(header.first_dir_sector) + 116);
  const size_t fat = cfb::SectorOffset(header.difat[0]);
  // End the chain after its 40th sector: the first 40 * 512 bytes of mini
  // sectors stay reachable, the streams written first lie there.
  for (int i = 0; i < 39; ++i) sector = cfb::Get32(file.data() + fat + 4 * sector);
  cfb::Put32(file.data() + fat + 4 * sector, cfb::kEndOfChain);
  testing::WriteFileBytes(path, file);

  StoragePtr root;
  ASSERT_EQ(OpenCompoundFile(path, &root), S_OK);
  auto read = [&](uint32_t i, std::vector<uint8_t>* data) {
    StreamPtr stream;
    HRESULT hr = root->OpenStream(U16("s" + std::to_string(i)), &stream);
    return SUCCEEDED(hr) ? testing::ReadAll(stream.get(), data) : hr;
  };
  std::vector<uint8_t> data;
  ASSERT_EQ(read(0, &data), S_OK);
  EXPECT_EQ(data, Pattern(0, 2000));
  ASSERT_EQ(read(9, &data), S_OK);
  EXPECT_EQ(data, Pattern(9, 2000));
  EXPECT_EQ(read(19, &data), STG_E_DOCFILECORRUPT);
  StreamPtr first;
  ASSERT_EQ(root->OpenStream(u"s0", &first), S_OK);
  EXPECT_EQ(first->Write("x", 1, nullptr), STG_E_DOCFILECORRUPT);
}

// Every single byte of the header, tables and directory set to a few
// values: never a crash, and success or a storage error every time.
TEST_F(Corruption, EveryMetadataByteChangedIsHandled) {
  // The used part of each: header fields and first DIFAT entries, the FAT
  // entries of the file's sectors, both directory sectors, the mini FAT.
  std::vector<size_t> offsets;
  auto span = [&offsets](size_t from, size_t n) { for (size_t i = 0; i < n; ++i) offsets.push_back(from + i); };
  span(0, 108);
  span(cfb::SectorOffset(header_.difat[0]), 4 * (good_.size() / 512));
  span(cfb::SectorOffset(header_.first_dir_sector), 512);
  span(cfb::SectorOffset(header_.first_dir_sector + 1), 512);
  span(cfb::SectorOffset(header_.first_mini_fat_sector), 64);
  for (size_t off : offsets) {
    if (off >= good_.size()) continue;
    for (uint8_t v : {uint8_t{0xFF}, static_cast<uint8_t>(good_[off] ^ 0x01)}) {
      HRESULT hr = With([&](Bytes& b) { b[off] = v; });
      const uint32_t facility = static_cast<uint32_t>(hr) >> 16;
      ASSERT_TRUE(hr == S_OK || facility == 0x8003) << "offset " << off << " hr " << std::hex << hr;
    }
  }
}

// Damage deep in a storage of many elements, met only when a lookup or an
// enumeration walks into it: refused there with a storage error (never a
// hang on a loop), while elements whose search path avoids it still open.
class LazyDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    StoragePtr root, big, other;
    ASSERT_EQ(CreateCompoundFile(path_, &root), S_OK);
    StreamPtr top;
    ASSERT_EQ(root->CreateStream(u"top", &top), S_OK);
    ASSERT_EQ(top->Write("top!", 4, nullptr), S_OK);
    ASSERT_EQ(root->CreateStorage(u"big", &big), S_OK);
    for (int i = 0; i < 200; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "s%03d", i * 73 % 200);  // a bushy tree
      StreamPtr s;
      ASSERT_EQ(big->CreateStream(U16(name), &s), S_OK);
      ASSERT_EQ(s->Write(name, 4, nullptr), S_OK);
    }
    ASSERT_EQ(root->CreateStorage(u"other", &other), S_OK);
    StreamPtr o;
    ASSERT_EQ(other->CreateStream(u"inner", &o), S_OK);
    root.reset();
    good_ = testing::ReadFileBytes(path_);
    ASSERT_EQ(cfb::DecodeHeader(good_.data(), &header_), S_OK);
    // Every directory entry, by id, through the directory's FAT chain.
    std::vector<uint32_t> fat;
    for (uint32_t i = 0; i < header_.num_fat_sectors; ++i)
      for (uint32_t j = 0; j < 128; ++j) fat.push_back(cfb::Get32(good_.data() + cfb::SectorOffset(header_.difat[i]) + 4 * j));
    for (uint32_t s = header_.first_dir_sector; s != cfb::kEndOfChain; s = fat[s])
      for (uint32_t k = 0; k < 4; ++k) offsets_.push_back(cfb::SectorOffset(s) + 128 * k);
  }
  cfb::DirEntry Entry(uint32_t id) const {
    cfb::DirEntry e;
    EXPECT_EQ(cfb::DecodeDirEntry(good_.data() + offsets_[id], &e), S_OK);
    return e;
  }
  uint32_t IdOf(const std::u16string& name) const {
    for (uint32_t id = 0; id < offsets_.size(); ++id)
      if (Entry(id).type != 0 && Entry(id).name == name) return id;
    ADD_FAILURE() << "no entry";
    return 0;
  }
  // Writes the damaged copy and opens it.
  StoragePtr OpenDamaged(const std::function<void(Bytes&)>& damage) {
    Bytes bad = good_;
    damage(bad);
    testing::WriteFileBytes(damaged_, bad);
    StoragePtr root;
    EXPECT_EQ(OpenCompoundFile(damaged_, &root), S_OK);
    return root;
  }
  void Link(Bytes& b, uint32_t id, size_t field, uint32_t to) const { cfb::Put32(b.data() + offsets_[id] + field, to); }
  static HRESULT Lookup(Storage* s, const std::u16string& name) {
    StreamPtr stream;
    return s->OpenStream(name, &stream);
  }

  testing::TempDir dir_;
  std::string path_ = dir_.File("good.cfb");
  std::string damaged_ = dir_.File("bad.cfb");
  Bytes good_;
  cfb::Header header_;
  std::vector<size_t> offsets_;  // file offset of each entry id
};

TEST_F(LazyDamage, DamagedEntriesAreRefusedWhereTheyAreMet) {
  // A node of big's tree with two children: lookups of its left child's
  // name go through its left link, those of its right child's do not.
  uint32_t pivot = Entry(IdOf(u"big")).child;
  while (Entry(pivot).left == cfb::kNoEntry) pivot = Entry(pivot).right;
  const uint32_t top_of_big = Entry(IdOf(u"big")).child;
  const uint32_t left = Entry(pivot).left;
  ASSERT_NE(Entry(pivot).right, cfb::kNoEntry);
  const std::u16string left_name = Entry(left).name;
  const std::u16string right_name = Entry(Entry(pivot).right).name;
  const uint32_t inner = IdOf(u"inner");
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  const std::vector<Case> cases = {
      {"left link loops to the tree's root", [&](Bytes& b) { Link(b, pivot, 68, top_of_big); }},
      {"left link past the directory", [&](Bytes& b) { Link(b, pivot, 68, 0x00FFFFFF); }},
      {"left link to the root entry", [&](Bytes& b) { Link(b, pivot, 68, 0); }},
      {"entry of unknown type", [&](Bytes& b) { b[offsets_[left] + 66] = 7; }},
      {"entry with an impossible name length", [&](Bytes& b) { cfb::Put16(b.data() + offsets_[left] + 64, 66); }},
      {"entry of another storage's tree", [&](Bytes& b) { Link(b, pivot, 68, inner); }},
  };
  for (const Case& c : cases) {
    StoragePtr root = OpenDamaged(c.damage);
    ASSERT_TRUE(root) << c.what;
    StoragePtr big, other;
    ASSERT_EQ(root->OpenStorage(u"big", &big), S_OK) << c.what;
    ASSERT_EQ(root->OpenStorage(u"other", &other), S_OK) << c.what;
    std::vector<ElementInfo> items;
    EXPECT_EQ(other->Enumerate(&items), S_OK) << c.what;
    EXPECT_EQ(Lookup(root.get(), u"top"), S_OK) << c.what;
    EXPECT_EQ(Lookup(big.get(), right_name), S_OK) << c.what;  // its path avoids the damage
    EXPECT_EQ(Lookup(big.get(), left_name), STG_E_DOCFILECORRUPT) << c.what;
    EXPECT_EQ(big->Enumerate(&items), STG_E_DOCFILECORRUPT) << c.what;
    // Replacing an element behind the damage is refused; the file stays usable.
    StreamPtr created;
    EXPECT_EQ(big->CreateStream(left_name, &created), STG_E_DOCFILECORRUPT) << c.what;
    EXPECT_EQ(Lookup(root.get(), u"top"), S_OK) << c.what;
  }
}

// What is left of a storage with a damaged entry: everything that can be
// reached without passing it, each of it usable; the damaged entry and the
// subtree below it are left out.
TEST_F(LazyDamage, EnumerateReadableListsWhatTheDamageLeaves) {
  uint32_t pivot = Entry(IdOf(u"big")).child;
  while (Entry(pivot).left == cfb::kNoEntry) pivot = Entry(pivot).right;
  const uint32_t left = Entry(pivot).left;
  const std::u16string left_name = Entry(left).name;
  const std::u16string right_name = Entry(Entry(pivot).right).name;
  StoragePtr root = OpenDamaged([&](Bytes& b) { b[offsets_[left] + 66] = 7; });
  ASSERT_TRUE(root);
  StoragePtr big, other;
  ASSERT_EQ(root->OpenStorage(u"big", &big), S_OK);
  std::vector<ElementInfo> items;
  EXPECT_EQ(big->EnumerateReadable(&items), S_FALSE);
  EXPECT_GT(items.size(), 100u);
  EXPECT_LT(items.size(), 200u);
  bool right_listed = false;
  for (const ElementInfo& e : items) {
    EXPECT_NE(e.name, left_name);
    right_listed = right_listed || e.name == right_name;
    EXPECT_EQ(Lookup(big.get(), e.name), S_OK);
  }
  EXPECT_TRUE(right_listed);
  // An undamaged storage lists as Enumerate lists it.
  ASSERT_EQ(root->OpenStorage(u"other", &other), S_OK);
  std::vector<ElementInfo> all;
  EXPECT_EQ(other->Enumerate(&all), S_OK);
  EXPECT_EQ(other->EnumerateReadable(&items), S_OK);
  EXPECT_EQ(items.size(), all.size());
}

TEST_F(LazyDamage, EnumerationFindsDamageNoLookupMeets) {
  const uint32_t big = IdOf(u"big");
  const uint32_t top_of_big = Entry(big).child;
  const uint32_t first = IdOf(u"s000"), last = IdOf(u"s199");
  ASSERT_EQ(Entry(first).left, cfb::kNoEntry);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  const std::vector<Case> cases = {
      // The smallest name's empty left link leads to a subtree already in
      // the tree: every lookup still ends where it should.
      {"subtree reached twice", [&](Bytes& b) { Link(b, first, 68, last); }},
      {"two elements of one name", [&](Bytes& b) {
         const size_t off = offsets_[last];
         cfb::Put16(b.data() + off + 2, '0'); cfb::Put16(b.data() + off + 4, '0'); cfb::Put16(b.data() + off + 6, '0');
       }},
  };
  for (const Case& c : cases) {
    StoragePtr root = OpenDamaged(c.damage);
    ASSERT_TRUE(root) << c.what;
    StoragePtr storage;
    ASSERT_EQ(root->OpenStorage(u"big", &storage), S_OK) << c.what;
    EXPECT_EQ(Lookup(storage.get(), Entry(top_of_big).name), S_OK) << c.what;
    std::vector<ElementInfo> items;
    EXPECT_EQ(storage->Enumerate(&items), STG_E_DOCFILECORRUPT) << c.what;
  }
}

}  // namespace
}  // namespace vantrel::storage
