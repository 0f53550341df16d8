// Reading artist and title from bucket streams.
#include "rekka/pages/disc_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "rekka/bucket_form.h"
#include "rekka/field_hash.h"
#include "rekka/record_form.h"

namespace rekka::pages {
namespace {

// Builds bucket streams in memory from field lists, reads them back through AppendBucketDiscs, and
// checks the artists, titles and ids that come out, what a damaged stream still gives, and the
// order SortListedDiscs makes. Form encodes one record; Bucket passes such records one at a time
// to RewriteBucket, each call starting from the bytes the call before it produced.
std::string Form(const FieldList& fields) {
  std::string out;
  EncodeRecord(fields, &out);
  return out;
}

// A bucket holding the given records, through the server's own rewrite.
std::string Bucket(const std::vector<std::pair<uint32_t, FieldList>>& records) {
  std::string bytes;
  for (const auto& [id, fields] : records) {
    std::string form = Form(fields);
    // The view borrows the bytes of form, so form has to outlive the RewriteBucket call.
    std::string_view view = form;
    BucketRewrite rw;
    // Empty bytes mean there is no bucket yet, so the second argument is false for the first
    // record and true from then on.
    EXPECT_EQ(RewriteBucket(bytes, !bytes.empty(), id, &view, &rw), CodecStatus::kOk);
    bytes = rw.content;
  }
  return bytes;
}

TEST(AppendBucketDiscs, ReadsArtistAndTitleWithTheirDefaults) {
  FieldList a, b, c;
  a.PutText(FieldHash("Title"), "T1");
  a.PutInteger(FieldHash("TrackCount"), 9);
  a.PutText(FieldHash("Artist"), "A1");
  // An integer artist is listed as its decimal text, 42 as "42". Disc b has no title and c no
  // fields at all, so the default texts show.
  b.PutInteger(FieldHash("Artist"), 42);
  std::string bucket = Bucket({{0x10000001, a}, {0x10000002, b}, {0x10000003, c}});
  TextArena texts;
  std::vector<ListedDisc> discs;
  EXPECT_TRUE(AppendBucketDiscs(bucket, &texts, &discs));
  ASSERT_EQ(discs.size(), 3u);
  EXPECT_EQ(discs[0].artist, "A1");
  EXPECT_EQ(discs[0].title, "T1");
  EXPECT_EQ(discs[1].artist, "42");
  EXPECT_EQ(discs[1].title, "Unknown CD");
  EXPECT_EQ(discs[2].artist, "Unknown Artist");
  EXPECT_EQ(discs[2].id, 0x10000003u);
}

TEST(AppendBucketDiscs, DamageKeepsTheDiscsBeforeIt) {
  FieldList a, b;
  a.PutText(FieldHash("Artist"), "first");
  b.PutText(FieldHash("Artist"), "second, a longer text");
  std::string bucket = Bucket({{0x10000001, a}, {0x10000002, b}});
  // Cuts run from the empty stream to one byte short of the whole. The second record is incomplete
  // in each of them, so at most the first disc may be listed.
  for (size_t cut = 0; cut < bucket.size(); ++cut) {
    TextArena texts;
    std::vector<ListedDisc> discs;
    EXPECT_FALSE(AppendBucketDiscs(bucket.substr(0, cut), &texts, &discs)) << cut;
    EXPECT_LE(discs.size(), 1u);
  }
  std::string bad_magic = bucket;
  bad_magic[0] ^= 1;
  TextArena texts;
  std::vector<ListedDisc> discs;
  EXPECT_FALSE(AppendBucketDiscs(bad_magic, &texts, &discs));
  EXPECT_TRUE(discs.empty());
}

// Discs whose artist and title differ only in letter case keep the order
// they were read in, so a letter sorted alone lists them as the whole list
// would.
TEST(SortListedDiscs, EqualDiscsKeepTheirOrder) {
  for (bool reversed : {false, true}) {
    std::vector<ListedDisc> discs = {{1, "ABBA", "Gold"}, {2, "Beck", "x"}, {3, "abba", "gold"},
                                     {4, "Abba", "GOLD"}, {5, "abba", "Arrival"}};
    // Reversed, the equal discs 1, 3 and 4 arrive as 4, 3, 1 and must stay so, while "Arrival" (5)
    // still comes first and "Beck" (2) last.
    if (reversed) std::reverse(discs.begin(), discs.end());
    SortListedDiscs(&discs);
    std::vector<uint32_t> order;
    for (const ListedDisc& d : discs) order.push_back(d.id);
    EXPECT_EQ(order, reversed ? (std::vector<uint32_t>{5, 4, 3, 1, 2})
                              : (std::vector<uint32_t>{5, 1, 3, 4, 2}));
  }
}

}  // namespace
}  // namespace rekka::pages
