// The stream forms on byte buffers: exact bytes, round trips, and every way
// a damaged form must be refused.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "rekka/bucket_form.h"
#include "rekka/bucket_journal.h"
#include "rekka/byte_io.h"
#include "rekka/field_hash.h"
#include "rekka/lookup_builder.h"
#include "rekka/lookup_form.h"
#include "rekka/pending_bucket.h"
#include "rekka/record_form.h"
#include "rekka/root_form.h"
#include "rekka/text_fold.h"

namespace rekka {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string Form(const FieldList& fields) {
  std::string out;
  EncodeRecord(fields, &out);
  return out;
}

FieldList Record(uint32_t id_tag) {
  FieldList f;
  f.PutText(FieldHash("Artist"), "Artist " + std::to_string(id_tag));
  f.PutInteger(FieldHash("TrackCount"), static_cast<int32_t>(id_tag));
  return f;
}

TEST(FieldHashTest, MultipliesBy33AndAddsSignedBytes) {
  EXPECT_EQ(FieldHash(""), 0u);
  EXPECT_EQ(FieldHash("A"), 65u);
  EXPECT_EQ(FieldHash("AB"), 65u * 33 + 66);
  // Bytes above 127 add negative amounts: "é" is C3 A9.
  EXPECT_EQ(FieldHash("\xC3\xA9"), static_cast<uint32_t>(-61 * 33 - 87));
  EXPECT_NE(FieldHash("Artist"), FieldHash("artist"));
  // A long name wraps modulo 2^32 (computed independently).
  uint64_t h = 0;
  for (char c : std::string("UserComment12")) h = (h * 33 + static_cast<uint8_t>(c)) & 0xFFFFFFFF;
  EXPECT_EQ(FieldHash("UserComment12"), h);
}

TEST(FieldListTest, ReplacingKeepsThePositionAndMayChangeTheKind) {
  FieldList f;
  f.PutInteger(1, 10);
  f.PutText(2, "two");
  f.PutText(3, "three");
  f.PutText(1, "one");  // integer becomes text in place
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f.entries()[0].hash, 1u);
  EXPECT_EQ(f.entries()[0].kind, kKindText);
  EXPECT_EQ(f.TextOf(f.entries()[0]), "one");
  EXPECT_TRUE(f.Delete(2));
  EXPECT_FALSE(f.Delete(2));
  EXPECT_EQ(f.entries()[1].hash, 3u);
  EXPECT_EQ(f.TextOf(*f.Find(3)), "three");
  // Many replacements compact the text pool without losing live texts.
  for (int i = 0; i < 5000; ++i) f.PutText(3, std::string(100, static_cast<char>('a' + i % 26)));
  EXPECT_EQ(f.TextOf(*f.Find(1)), "one");
  EXPECT_EQ(f.TextOf(*f.Find(3)), std::string(100, static_cast<char>('a' + 4999 % 26)));
}

TEST(RecordFormTest, EncodesFieldsInOrderLittleEndian) {
  FieldList f;
  f.PutText(0x01020304, "ab");
  f.PutInteger(0xA0B0C0D0, -2);
  EXPECT_EQ(Form(f), Bytes({2, 0, 0, 0,                       // count
                            4, 3, 2, 1, 8, 0, 2, 'a', 'b',    // text field
                            0xD0, 0xC0, 0xB0, 0xA0, 3, 0, 0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Form(FieldList()), Bytes({0, 0, 0, 0}));
}

TEST(RecordFormTest, LengthPrefixGrowsAt255And65534) {
  struct Case {
    size_t length;
    std::string prefix;
  };
  const Case cases[] = {
      {0, Bytes({0})},
      {254, Bytes({254})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
      {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0, 0})},
      {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0})},
  };
  for (const Case& c : cases) {
    FieldList f;
    f.PutText(7, std::string(c.length, 'x'));
    std::string form = Form(f);
    EXPECT_EQ(form.substr(10, c.prefix.size()), c.prefix) << c.length;
    EXPECT_EQ(form.size(), 10 + c.prefix.size() + c.length);
    ByteReader r(form);
    FieldList back;
    ASSERT_EQ(DecodeRecord(&r, &back), CodecStatus::kOk);
    EXPECT_EQ(back.TextOf(back.entries()[0]).size(), c.length);
    EXPECT_EQ(r.remaining(), 0u);
  }
}

TEST(RecordFormTest, EveryCutShortFormIsRefused) {
  FieldList f = Record(5);
  f.PutText(9, std::string(300, 'z'));
  std::string form = Form(f);
  for (size_t n = 0; n < form.size(); ++n) {
    ByteReader r(std::string_view(form).substr(0, n));
    FieldList back;
    EXPECT_EQ(DecodeRecord(&r, &back), CodecStatus::kTruncated) << n;
    EXPECT_TRUE(back.empty());
  }
  std::string bad_kind = form;
  bad_kind[8] = 4;  // first field's kind
  ByteReader r(bad_kind);
  FieldList back;
  EXPECT_EQ(DecodeRecord(&r, &back), CodecStatus::kBadKind);
  // A huge count on a short form fails without reserving for it.
  std::string huge = Bytes({0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, 3, 0, 1, 2, 3, 4});
  ByteReader h(huge);
  EXPECT_EQ(DecodeRecord(&h, &back), CodecStatus::kTruncated);
}

TEST(RootFormTest, MagicVersionAndStamp) {
  EXPECT_EQ(EncodeRoot(1), Bytes({0x75, 0x99, 0x19, 0x19, 0, 0, 1, 0, 1, 0, 0, 0}));
  uint32_t stamp;
  bool has;
  EXPECT_EQ(DecodeRoot(EncodeRoot(77), &stamp, &has), CodecStatus::kOk);
  EXPECT_EQ(stamp, 77u);
  EXPECT_EQ(DecodeRoot(EncodeRoot(77).substr(0, 10), &stamp, &has), CodecStatus::kOk);
  EXPECT_FALSE(has);
  EXPECT_EQ(stamp, 0u);
  EXPECT_EQ(DecodeRoot(EncodeRoot(77).substr(0, 7), &stamp, &has), CodecStatus::kTruncated);
  std::string other_version = EncodeRoot(1);
  other_version[6] = 2;
  EXPECT_EQ(DecodeRoot(other_version, &stamp, &has), CodecStatus::kBadMagic);
}

TEST(BucketFormTest, NamesAreTheTopTwelveBitsInUpperCaseHex) {
  EXPECT_EQ(BucketName(0x7A0B2C09), u"7A0-");
  EXPECT_EQ(BucketName(0x000FFFFF), u"000-");
  EXPECT_TRUE(IsBucketName(u"abc-"));
  EXPECT_FALSE(IsBucketName(u"7A0-~"));
  EXPECT_FALSE(IsBucketName(u"7A0B"));
}

// Saves `key` with `fields` into `bucket` (empty: no bucket yet).
std::string SaveInto(const std::string& bucket, uint32_t key, const FieldList& fields,
                     BucketRewrite* info = nullptr) {
  std::string form = Form(fields);
  std::string_view view = form;
  BucketRewrite rw;
  EXPECT_EQ(RewriteBucket(bucket, !bucket.empty(), key, &view, &rw), CodecStatus::kOk);
  if (info) *info = rw;
  return rw.content;
}

TEST(BucketFormTest, ResavedRecordMovesToTheEnd) {
  std::string b = SaveInto("", 0x7A000001, Record(1));
  EXPECT_EQ(b.substr(0, 24), Bytes({0x97, 0x91, 0x59, 0x19, 1, 0, 0, 0, 1, 0, 0, 0x7A, 1, 0, 0,
                                    0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(b.substr(24), Form(Record(1)));
  b = SaveInto(b, 0x7A000002, Record(2));
  BucketRewrite rw;
  b = SaveInto(b, 0x7A000001, Record(3), &rw);
  EXPECT_TRUE(rw.cut);
  EXPECT_EQ(rw.kept, 1u);
  std::vector<StoredRecord> records;
  ASSERT_EQ(SplitBucket(b, &records), CodecStatus::kOk);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].id, 0x7A000002u);
  EXPECT_EQ(records[1].id, 0x7A000001u);
  EXPECT_EQ(records[1].form, Form(Record(3)));
  std::string_view form;
  bool found;
  ASSERT_EQ(FindInBucket(b, 0x7A000001, &form, &found), CodecStatus::kOk);
  EXPECT_TRUE(found);
  EXPECT_EQ(form, Form(Record(3)));
  ASSERT_EQ(FindInBucket(b, 0x7A000009, &form, &found), CodecStatus::kOk);
  EXPECT_FALSE(found);
}

TEST(BucketFormTest, SavingTheOnlyRecordDoesNotCutDeletingDoes) {
  BucketRewrite rw;
  std::string b = SaveInto("", 0x10000001, Record(1), &rw);
  SaveInto(b, 0x10000001, Record(2), &rw);
  EXPECT_FALSE(rw.cut);
  EXPECT_EQ(rw.dropped, 1u);
  ASSERT_EQ(RewriteBucket(b, true, 0x10000001, nullptr, &rw), CodecStatus::kOk);
  EXPECT_TRUE(rw.cut);
  EXPECT_EQ(rw.content, Bytes({0x97, 0x91, 0x59, 0x19, 0, 0, 0, 0}));
}

TEST(BucketFormTest, DamageIsReportedNotRepaired) {
  std::string b = SaveInto(SaveInto("", 0x20000001, Record(1)), 0x20000002, Record(2));
  std::string_view form;
  bool found;
  BucketRewrite rw;
  std::string_view new_form = "\0\0\0\0";
  // Every shorter bucket is damage once the directory or a record before
  // the wanted one is cut.
  for (size_t n = 0; n < b.size(); ++n) {
    std::string cut = b.substr(0, n);
    EXPECT_NE(FindInBucket(cut, 0x20000002, &form, &found), CodecStatus::kOk) << n;
    EXPECT_NE(RewriteBucket(cut, true, 0x20000003, &new_form, &rw), CodecStatus::kOk) << n;
  }
  std::string bad_magic = b;
  bad_magic[0] = 0;
  EXPECT_EQ(FindInBucket(bad_magic, 0x20000001, &form, &found), CodecStatus::kBadMagic);
  std::string odd_entry = b;
  odd_entry[12] = 0;  // first entry's "in use" DWORD
  EXPECT_EQ(FindInBucket(odd_entry, 0x20000001, &form, &found), CodecStatus::kOk);
  EXPECT_TRUE(found);
  EXPECT_EQ(RewriteBucket(odd_entry, true, 0x20000003, &new_form, &rw), CodecStatus::kBadEntry);
  EXPECT_TRUE(rw.content.empty());
}

// The index of a bucket read for many lookups finds what a scan finds, in
// sound buckets, in buckets that hold a disc twice and in every damaged one.
TEST(BucketFormTest, ALookupByIdFindsWhatTheScanFinds) {
  const std::string b = SaveInto(SaveInto(SaveInto("", 0x20000001, Record(1)), 0x20000002, Record(2)),
                                 0x20000003, Record(3));
  std::vector<std::string> buckets{b, "", std::string(b).replace(0, 1, "x")};
  for (size_t n = 0; n < b.size(); ++n) buckets.push_back(b.substr(0, n));
  buckets.push_back(std::string(b).replace(8 + 16, 1, "\x01"));  // disc 1 twice
  for (const std::string& bucket : buckets) {
    const BucketLookup lookup(bucket);
    for (uint32_t key = 0x20000001; key <= 0x20000004; ++key) {
      std::string_view want, got;
      bool want_found = false, got_found = false;
      const CodecStatus scan = FindInBucket(bucket, key, &want, &want_found);
      ASSERT_EQ(lookup.Find(key, &got, &got_found), scan) << bucket.size() << " " << key;
      ASSERT_EQ(got_found, want_found) << bucket.size() << " " << key;
      if (want_found) {
        ASSERT_EQ(got.data(), want.data());
        ASSERT_EQ(got.size(), want.size());
      }
    }
  }
}

// A batch keeps a bucket as its stored bytes and the records changed since;
// what it writes must be what rewriting the bucket at every change gives,
// and a lookup must find what FindInBucket() finds there. Stored buckets
// made by other programs may hold a disc twice; the first copy is the one
// read, and a save drops both.
TEST(PendingBucketTest, WritesWhatRewritingAtEveryChangeWrites) {
  std::string twice = SaveInto(SaveInto(SaveInto("", 0x30000001, Record(1)), 0x30000002, Record(2)),
                               0x30000003, Record(3));
  // Entry 2 made a second copy of disc 1 (the directory is all ids).
  twice[8 + 16 * 1] = 1;
  const std::string stored[] = {"", Bytes({0x97, 0x91, 0x59, 0x19, 0, 0, 0, 0}),
                                SaveInto("", 0x30000004, Record(4)), twice};
  std::mt19937 rng(99);
  for (size_t start = 0; start < std::size(stored); ++start) {
    for (int round = 0; round < 20; ++round) {
      std::string reference = stored[start];
      bool exists = start != 0, cut = false;
      PendingBucket pending;
      ASSERT_EQ(PendingBucket::Start(reference, exists, false, &pending), CodecStatus::kOk);
      for (int step = 0; step < 60; ++step) {
        const uint32_t key = 0x30000001 + rng() % 6;
        const bool save = rng() % 4 != 0;
        const std::string form = Form(Record(static_cast<uint32_t>(step * 10 + round)));
        const std::string_view view = form;
        BucketRewrite rw;
        ASSERT_EQ(RewriteBucket(reference, exists, key, save ? &view : nullptr, &rw), CodecStatus::kOk);
        reference = rw.content;
        exists = true;
        cut = rw.cut;
        if (save) {
          pending.Save(key, form);
        } else {
          pending.Delete(key);
        }
        uint32_t count = 0;
        ASSERT_EQ(DecodeBucketHead(reference, &count), CodecStatus::kOk);
        ASSERT_EQ(pending.count(), count) << start << " " << round << " " << step;
        for (uint32_t k = 0x30000001; k <= 0x30000006; ++k) {
          std::string_view want, got;
          bool found = false;
          ASSERT_EQ(FindInBucket(reference, k, &want, &found), CodecStatus::kOk);
          ASSERT_EQ(pending.Find(k, &got), found) << start << " " << round << " " << step;
          if (found) {
            ASSERT_EQ(got, want);
          }
        }
        if (step % 7 == 0 || step == 59) {
          std::string written;
          pending.Write(&written);
          ASSERT_EQ(written, reference) << start << " " << round << " " << step;
          ASSERT_EQ(pending.cut(), cut) << start << " " << round << " " << step;
        }
      }
    }
  }
}

// Refused as RewriteBucket() refuses it, so that a save into such a bucket
// fails before anything is journalled.
TEST(PendingBucketTest, DamageAndOddEntriesAreRefused) {
  const std::string b = SaveInto(SaveInto("", 0x20000001, Record(1)), 0x20000002, Record(2));
  PendingBucket pending;
  for (size_t n = 0; n < b.size(); ++n) {
    EXPECT_NE(PendingBucket::Start(b.substr(0, n), true, false, &pending), CodecStatus::kOk) << n;
  }
  std::string odd_entry = b;
  odd_entry[12] = 0;
  EXPECT_EQ(PendingBucket::Start(odd_entry, true, false, &pending), CodecStatus::kBadEntry);
  // No stream yet: whatever the bytes, an empty bucket.
  ASSERT_EQ(PendingBucket::Start("junk", false, false, &pending), CodecStatus::kOk);
  EXPECT_EQ(pending.count(), 0u);
}

TEST(LookupFormTest, RoundTripAndDamage) {
  std::vector<LookupGroup> groups(3);
  groups[0].kind = kKindText;
  groups[0].text = "Rock";
  groups[0].keys = {5, 6};
  groups[1].kind = kKindInteger;
  groups[1].integer = -3;
  groups[1].keys = {7};
  groups[2].keys = {8};
  std::string bytes;
  EncodeLookupTable(42, groups, &bytes);
  EXPECT_EQ(bytes, Bytes({42, 0, 0, 0, 3, 0, 0, 0,
                          8, 0, 4, 'R', 'o', 'c', 'k', 2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0,
                          3, 0, 0xFD, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 7, 0, 0, 0,
                          0, 0, 1, 0, 0, 0, 8, 0, 0, 0}));
  uint32_t stamp;
  std::vector<LookupGroupView> views;
  ASSERT_EQ(DecodeLookupTable(bytes, &stamp, &views), CodecStatus::kOk);
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0].text, "Rock");
  EXPECT_EQ(views[0].KeyAt(1), 6u);
  EXPECT_EQ(views[1].integer, -3);
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_NE(DecodeLookupTable(bytes.substr(0, n), &stamp, &views), CodecStatus::kOk) << n;
  }
  std::string bad_kind = bytes;
  bad_kind[8] = 5;
  EXPECT_EQ(DecodeLookupTable(bad_kind, &stamp, &views), CodecStatus::kBadKind);
  std::string no_keys = bytes;
  no_keys[43] = 0;  // m of the last group
  EXPECT_EQ(DecodeLookupTable(no_keys, &stamp, &views), CodecStatus::kBadCount);
}

// Journals left by earlier versions must still check: the checksum is the
// common CRC-32, whose check value for "123456789" is 0xCBF43926.
TEST(BucketJournalTest, ChecksumIsTheCommonCrc32) {
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
}

TEST(BucketJournalTest, OnlyAWholeJournalIsTaken) {
  std::string content = SaveInto("", 0x30000001, Record(1));
  std::string journal = EncodeJournal(0x300, true, content);
  JournalEntry e;
  ASSERT_EQ(DecodeJournal(journal, &e), CodecStatus::kOk);
  EXPECT_EQ(e.target, 0x300u);
  EXPECT_TRUE(e.cut);
  EXPECT_EQ(e.content, content);
  for (size_t n = 0; n < journal.size(); ++n) {
    EXPECT_NE(DecodeJournal(journal.substr(0, n), &e), CodecStatus::kOk) << n;
    std::string flipped = journal;
    flipped[n] = static_cast<char>(flipped[n] ^ 0x10);
    EXPECT_NE(DecodeJournal(flipped, &e), CodecStatus::kOk) << n;
  }
  EXPECT_NE(DecodeJournal(journal + "x", &e), CodecStatus::kOk);
}

// A batch journal is read up to its first entry that is not whole, and
// only entries of its own batch count: bytes of an older journal in reused
// sectors never join it.
TEST(BucketJournalTest, ABatchIsReadAsFarAsItIsWholeAndItsOwn) {
  auto u32 = [](uint32_t a, uint32_t b) {
    std::string out;
    ByteWriter w(&out);
    w.PutU32(a);
    w.PutU32(b);
    return out;
  };
  const uint32_t batch = 0x1234567;
  const std::string begin = EncodeJournalEntry(kJournalBegin, 0, u32(7, batch));
  std::string put_key(4, '\0');
  put_key[0] = 1;
  put_key[3] = 0x30;  // disc 0x30000001
  const std::string put = EncodeJournalEntry(kJournalPutRecord, 0, put_key + std::string("\0\0\0\0", 4), batch);
  const std::string content = EncodeJournalEntry(0x300, kJournalCut, "bucket", batch);
  const std::string commit = EncodeJournalEntry(kJournalCommit, 0, u32(1, 8), batch);
  const std::string stranger = EncodeJournalEntry(kJournalPutRecord, 0, put_key + std::string("\0\0\0\0", 4), batch + 2);
  struct Case {
    const char* what;
    std::string bytes;
    size_t entries;
    bool committed;
  };
  const Case cases[] = {
      {"records of an open batch", begin + put + put + std::string(64, '\0'), 2, false},
      {"committed", begin + put + content + commit, 3, true},
      {"commit counting other contents", begin + put + commit, 2, false},
      {"cut inside the commit", begin + put + content + commit.substr(0, 10), 2, false},
      {"an entry of another batch ends it", begin + put + stranger + put, 1, false},
      {"records without a begin are not taken", put + put, 0, false},
      {"the older form: one content entry", EncodeJournal(0x300, true, "bucket"), 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalContents j;
    ReadJournal(c.bytes, &j);
    EXPECT_EQ(j.entries.size(), c.entries);
    EXPECT_EQ(j.committed, c.committed);
  }
  JournalContents j;
  ReadJournal(begin + put + content + commit, &j);
  EXPECT_EQ(j.entries[0].key, 0x30000001u);
  EXPECT_EQ(j.entries[0].target, 0x300u);
  EXPECT_TRUE(j.Matches(7));
  EXPECT_TRUE(j.Matches(8));  // applied, the journal not yet removed
  EXPECT_FALSE(j.Matches(9)); // left from an earlier state
}

TEST(TextFoldTest, GroupsWithoutRegardToCase) {
  auto key = [](std::string_view s) {
    std::string k;
    CaseFoldKey(s, &k);
    return k;
  };
  EXPECT_EQ(key("Rock"), key("rOCK"));
  EXPECT_EQ(key("\xC3\x89mile"), key("\xC3\xA9MILE"));            // Émile / éMILE
  EXPECT_EQ(key("\xD0\x91\xD0\xB8"), key("\xD0\xB1\xD0\x98"));    // Би / бИ
  EXPECT_NE(key("Rock"), key("Rocks"));
  EXPECT_NE(key("a"), key("\xC3\xA1"));
}

TEST(LookupBuilderTest, GroupsInOrderMetWithTheFirstCase) {
  uint32_t hash = FieldHash("Category");
  auto bucket_of = [&](std::vector<std::pair<uint32_t, FieldList>> discs) {
    std::string b;
    for (auto& [id, f] : discs) b = SaveInto(b, id, f);
    return b;
  };
  auto with = [&](auto value) {
    FieldList f;
    if constexpr (std::is_same_v<decltype(value), int>) {
      f.PutInteger(hash, value);
    } else {
      f.PutText(hash, value);
    }
    return f;
  };
  std::string b = bucket_of({{1, with(std::string("rock"))},
                             {2, with(std::string(""))},
                             {3, with(std::string("ROCK"))},
                             {4, FieldList()},
                             {5, with(0)},
                             {6, with(5)},
                             {7, with(std::string("5"))}});
  std::vector<LookupTableBuilder> builders{LookupTableBuilder(hash)};
  ASSERT_EQ(AddBucketToLookups(b, &builders), CodecStatus::kOk);
  const auto& g = builders[0].groups();
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[0].text, "rock");
  EXPECT_EQ(g[0].keys, (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(g[1].kind, kKindNoValue);
  EXPECT_EQ(g[1].keys, (std::vector<uint32_t>{2, 4, 5}));
  EXPECT_EQ(g[2].kind, kKindInteger);
  EXPECT_EQ(g[3].kind, kKindText);
  EXPECT_EQ(g[3].text, "5");
  EXPECT_NE(AddBucketToLookups(b.substr(0, b.size() - 1), &builders), CodecStatus::kOk);
}

// Texts whose keys hash alike must still group only with their own: with
// every key hashed to one value (and to two), the groups and the table bytes
// are those of the real hash.
TEST(LookupBuilderTest, HashCollisionsDoNotMergeOrSplitGroups) {
  const uint32_t hash = FieldHash("Artist");
  const std::vector<std::string> texts = {
      "rock", "ROCK", "Rock ", "rock", "Rocks", "\xC3\x89mile", "\xC3\xA9MILE", "emile",
      "\xD0\x91\xD0\xB8", "\xD0\xB1\xD0\x98", "", "b", "B", "\xC3\xA9mile", "Rocks", "z"};
  std::string bucket;
  for (size_t i = 0; i < texts.size(); ++i) {
    FieldList f;
    f.PutText(hash, texts[i]);
    bucket = SaveInto(bucket, static_cast<uint32_t>(100 + i), f);
  }
  auto table = [&](LookupTableBuilder::KeyHash key_hash) {
    std::vector<LookupTableBuilder> builders{LookupTableBuilder(hash, key_hash)};
    EXPECT_EQ(AddBucketToLookups(bucket, &builders), CodecStatus::kOk);
    std::string bytes;
    EncodeLookupTable(7, builders[0].groups(), &bytes);
    return std::make_pair(builders[0].groups(), bytes);
  };
  const auto [groups, bytes] = table(nullptr);
  ASSERT_EQ(groups.size(), 9u);  // rock, "Rock ", Rocks, Émile, emile, Би, none, b, z
  EXPECT_EQ(groups[0].text, "rock");
  EXPECT_EQ(groups[0].keys, (std::vector<uint32_t>{100, 101, 103}));
  EXPECT_EQ(groups[3].keys, (std::vector<uint32_t>{105, 106, 113}));
  EXPECT_EQ(groups[5].keys, (std::vector<uint32_t>{108, 109}));
  for (LookupTableBuilder::KeyHash forced : {+[](std::string_view) -> uint64_t { return 42; },
                                             +[](std::string_view key) -> uint64_t { return key.size() % 2; }}) {
    const auto [collided, collided_bytes] = table(forced);
    ASSERT_EQ(collided.size(), groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
      EXPECT_EQ(collided[g].text, groups[g].text) << g;
      EXPECT_EQ(collided[g].keys, groups[g].keys) << g;
    }
    EXPECT_EQ(collided_bytes, bytes);
  }
}

}  // namespace
}  // namespace rekka
