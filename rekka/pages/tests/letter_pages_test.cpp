// The letter pages and the index of a fixture catalogue, generated from the
// file as a page request makes them, against the pages recorded in
// letter_pages.golden. The templates show only what orders and groups the
// list (counts, artist, title, disc address), so any change in which discs
// a page lists, in their order, or in the texts shown is caught.
// Regenerate (after a deliberate change) with REKKA_WRITE_GOLDEN=1.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "rekka/catalogue_file.h"
#include "rekka/disc_listing.h"
#include "rekka/field_hash.h"
#include "rekka/field_list.h"
#include "rekka/lookup_builder.h"
#include "platform/storage/compound_file.h"
#include "rekka/pages/page_address.h"
#include "rekka/pages/page_generator.h"
#include "rekka/pages/pages_runtime.h"

namespace rekka::pages {
namespace {

class LetterPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "letter-pages-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    WriteTemplate("query", "%ALLIST%\n%DISCLIST%");
    WriteTemplate("allist", "%DISCCOUNT% %ALLIST%\n");
    WriteTemplate("alitem", "%ALITEM%=%ALITEMCOUNT% ");
    WriteTemplate("dalitem", "-%ALITEM% ");
    WriteTemplate("qdisc", "%ARTIST%|%TITLE%|%DISCURL%\n");
    PagesRuntime::Get().lists().Clear();
  }
  void TearDown() override {
    PagesRuntime::Get().lists().Clear();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void WriteTemplate(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name + ".tem", std::ios::binary) << text;
  }

  std::string Page(const std::string& catalogue, const std::string& query) {
    PageAddress address;
    EXPECT_EQ(ParsePageAddress("rekka:" + catalogue + query, &address), S_OK);
    std::string page;
    EXPECT_EQ(GeneratePage(address, dir_ + "/", &PagesRuntime::Get(), &page), S_OK) << query;
    // The catalogue's folder differs from run to run.
    for (size_t at = page.find(dir_); at != std::string::npos; at = page.find(dir_, at)) {
      page.replace(at, dir_.size(), "DIR");
    }
    return page;
  }

  // The index and every letter page, each under a header line.
  std::string AllPages(const std::string& catalogue) {
    std::string out = "== index\n" + Page(catalogue, "?");
    for (const char* letter : {"digits", "other"}) {
      out += std::string("== ") + letter + "\n" + Page(catalogue, std::string("?alpha=") + letter);
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
      out += std::string("== ") + c + "\n" + Page(catalogue, std::string("?alpha=") + c);
    }
    return out;
  }

  // The catalogue file opened for reading and writing; null when it cannot be.
  static std::unique_ptr<CatalogueFile> OpenFile(const std::string& catalogue) {
    std::unique_ptr<CatalogueFile> file;
    bool stamp_missing = false;
    if (FAILED(CatalogueFile::Open(catalogue, {}, &file, &stamp_missing))) file.reset();
    return file;
  }
  // The bytes of a top-level stream of the catalogue ("" when none).
  static std::string StreamBytes(const std::string& catalogue, const std::u16string& name) {
    std::string bytes;
    vantrel::storage::StreamPtr stream;
    if (auto file = OpenFile(catalogue); file && SUCCEEDED(file->root()->OpenStream(name, &stream))) {
      CatalogueFile::ReadAll(stream.get(), &bytes);
    }
    return bytes;
  }
  static std::string ArtistTable(const std::string& catalogue) { return StreamBytes(catalogue, u"lookup_Artist"); }
  static std::string StoredList(const std::string& catalogue) { return StreamBytes(catalogue, kDiscListStream); }
  // Replaces a top-level stream (none: removes it).
  static void PutStream(const std::string& catalogue, const std::u16string& name, const std::string* bytes) {
    auto file = OpenFile(catalogue);
    ASSERT_TRUE(file);
    if (!bytes) {
      ASSERT_EQ(file->root()->DestroyElement(name), S_OK);
      return;
    }
    vantrel::storage::StreamPtr stream;
    ASSERT_EQ(file->root()->CreateStream(name, &stream), S_OK);
    ASSERT_EQ(stream->Write(bytes->data(), static_cast<uint32_t>(bytes->size()), nullptr), S_OK);
  }

  // Each letter first shown alone, from a list of its own, is the same as
  // in `pages`.
  void ExpectLettersShownAloneAsIn(const std::string& catalogue, const std::string& pages) {
    for (const char* query : {"?alpha=U", "?alpha=other", "?alpha=digits", "?alpha=A"}) {
      PagesRuntime::Get().lists().Clear();
      std::string page = Page(catalogue, query);
      std::string letter = std::string("== ") + (query + 7) + "\n";
      size_t at = pages.find(letter);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(pages.compare(at + letter.size(), page.size(), page), 0) << query;
    }
  }

  std::string dir_;
};

// Artists and titles that sort and file in every way the list knows: letter
// case, shared prefixes, digits, punctuation, accented and other 8-bit
// first letters, integers, empty and missing fields.
void MakeFixture(const std::string& path) {
  static const char* const kArtists[] = {
      "abba",        "ABBA",          "Abba",          "AC/DC",       "ac/dc ",
      "Artist Band 1", "Artist Band 10", "Artist Band 2", "artist band 1", "Beck",
      "beck",        "3 Doors Down",  "10cc",          "9",           "_under",
      "[bracket]",   "(paren)",       "\xc3\x89lan",   "\xc3\xa9lan", "\xc3\x84rzte",
      "Zed",         "zed",           "Zz Top",        "M\xc3\xb6tley", "Mo",
      "mo",          "Q",             " space first",  "\xe2\x84\xaa" "elvin", "x"};
  static const char* const kTitles[] = {"Gold",  "gold",  "Arrival", "arrival ", "Zoo",
                                        "",      "10",    "9",       "Best of",  "best Of",
                                        "\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9", "a", "A", "b"};
  ASSERT_EQ(CatalogueFile::CreateNew(path), S_OK);
  std::unique_ptr<CatalogueFile> file;
  bool stamp_missing = false;
  ASSERT_EQ(CatalogueFile::Open(path, {}, &file, &stamp_missing), S_OK);
  std::mt19937 rng(21);
  for (uint32_t i = 0; i < 240; ++i) {
    FieldList fields;
    const uint32_t pick = rng() % 100;
    const char* artist = kArtists[rng() % std::size(kArtists)];
    // Each (artist, title) pair is made unique by the disc number, so that
    // no two discs tie in the order.
    std::string title = std::string(kTitles[rng() % std::size(kTitles)]) + " " + std::to_string(i);
    const bool titled = pick % 17 != 3;
    if (!titled) {
      // no "Title": "Unknown CD"; the artist alone keeps the disc apart
      fields.PutText(FieldHash("Artist"), std::string(artist) + " " + std::to_string(i));
    } else if (pick < 4) {
      // no "Artist": "Unknown Artist"
    } else if (pick < 8) {
      fields.PutInteger(FieldHash("Artist"), static_cast<int32_t>(rng() % 50) - 10);
    } else if (pick < 10) {
      fields.PutText(FieldHash("Artist"), "");
    } else {
      fields.PutText(FieldHash("Artist"), artist);
    }
    if (!titled) {
    } else if (pick % 19 == 5) {
      fields.PutInteger(FieldHash("Title"), static_cast<int32_t>(i));
    } else {
      fields.PutText(FieldHash("Title"), title);
    }
    fields.PutInteger(FieldHash("TrackCount"), 12);
    // Spread over the buckets and, within some, several discs.
    const uint32_t id = ((i * 2654435761u) & 0xFF000000u) | (i % 7) << 12 | i | 1;
    ASSERT_EQ(file->SaveDisc(id, fields), S_OK);
  }
  ASSERT_EQ(file->Flush(), S_OK);
}

TEST_F(LetterPagesTest, PagesOfTheFixtureCatalogueAreUnchanged) {
  const std::string catalogue = dir_ + "/fixture.rkc";
  MakeFixture(catalogue);
  const std::string pages = AllPages(catalogue);
  if (getenv("REKKA_WRITE_GOLDEN")) {
    std::ofstream(LETTER_PAGES_GOLDEN, std::ios::binary) << pages;
    GTEST_SKIP() << "wrote " << LETTER_PAGES_GOLDEN;
  }
  std::ifstream golden(LETTER_PAGES_GOLDEN, std::ios::binary);
  ASSERT_TRUE(golden) << LETTER_PAGES_GOLDEN;
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(pages, expected.str());
  // From the cached list the pages are the same again.
  EXPECT_EQ(AllPages(catalogue), pages);
}

// The first list read every bucket and stored the disc list; a list made
// from it (a new process, or after the cache was emptied) reads no bucket
// and shows the same. So does one that finds the stored list cut short.
TEST_F(LetterPagesTest, PagesFromTheStoredListAreThePagesFromTheBuckets) {
  const std::string catalogue = dir_ + "/fixture.rkc";
  MakeFixture(catalogue);
  const std::string from_buckets = AllPages(catalogue);
  const std::string stored = StoredList(catalogue);
  ASSERT_FALSE(stored.empty());
  PagesRuntime::Get().lists().Clear();
  EXPECT_EQ(AllPages(catalogue), from_buckets);
  ExpectLettersShownAloneAsIn(catalogue, from_buckets);
  // The same list an import's unlock stores.
  {
    auto file = OpenFile(catalogue);
    ASSERT_TRUE(file);
    std::vector<std::string> tables;
    std::string built;
    ASSERT_EQ(BuildLookupTables(file.get(), {u"Artist"}, &tables, &built), S_OK);
    EXPECT_EQ(built, stored);
  }
  const std::string cut = stored.substr(0, stored.size() - 3);
  PutStream(catalogue, kDiscListStream, &cut);
  PagesRuntime::Get().lists().Clear();
  EXPECT_EQ(AllPages(catalogue), from_buckets);
}

// Without a stored list, a list made from the artist lookup table reads only
// the buckets of the letter shown, and shows the same.
TEST_F(LetterPagesTest, PagesFromTheArtistTableAreThePagesFromTheBuckets) {
  const std::string catalogue = dir_ + "/fixture.rkc";
  MakeFixture(catalogue);
  const std::string from_buckets = AllPages(catalogue);
  std::string stored = ArtistTable(catalogue);
  ASSERT_FALSE(stored.empty());
  PutStream(catalogue, kDiscListStream, nullptr);
  PagesRuntime::Get().lists().Clear();
  EXPECT_EQ(AllPages(catalogue), from_buckets);
  ExpectLettersShownAloneAsIn(catalogue, from_buckets);
  // The stored table is the one the catalogue builds for itself.
  {
    auto file = OpenFile(catalogue);
    ASSERT_TRUE(file);
    ASSERT_EQ(RebuildLookupTables(file.get(), {u"Artist"}), S_OK);
  }
  EXPECT_EQ(ArtistTable(catalogue), stored);
}

// A damaged bucket lists none of its discs, and neither a table nor a disc
// list made from a read that met one is stored (the catalogue's own build
// fails there too).
TEST_F(LetterPagesTest, DamagedBucketStoresNoArtistTableAndNoList) {
  const std::string catalogue = dir_ + "/fixture.rkc";
  MakeFixture(catalogue);
  {
    auto file = OpenFile(catalogue);
    ASSERT_TRUE(file);
    vantrel::storage::StreamPtr bucket;
    ASSERT_EQ(file->records()->CreateStream(u"FFF-", &bucket), S_OK);
    ASSERT_EQ(bucket->Write("not a bucket", 12, nullptr), S_OK);
  }
  std::stringstream expected;
  expected << std::ifstream(LETTER_PAGES_GOLDEN, std::ios::binary).rdbuf();
  EXPECT_EQ(AllPages(catalogue), expected.str());
  EXPECT_EQ(ArtistTable(catalogue), "");
  EXPECT_EQ(StoredList(catalogue), "");
}

// A table and a disc list that are not current (a disc saved since) are not
// used: the list is read from the buckets again and shows the change.
TEST_F(LetterPagesTest, StaleArtistTableAndListAreNotUsed) {
  const std::string catalogue = dir_ + "/fixture.rkc";
  MakeFixture(catalogue);
  AllPages(catalogue);
  {
    auto file = OpenFile(catalogue);
    ASSERT_TRUE(file);
    FieldList fields;
    fields.PutText(FieldHash("Artist"), "Kraft");
    fields.PutText(FieldHash("Title"), "Neu");
    ASSERT_EQ(file->SaveDisc(0x7a0b2c09, fields), S_OK);
    ASSERT_EQ(file->Flush(), S_OK);
  }
  PagesRuntime::Get().lists().Clear();
  EXPECT_EQ(Page(catalogue, "?alpha=K"),
            "0-9=33 A=64 B=10 -C -D -E -F -G -H -I -J K=1 -L M=20 -N -O -P Q=5 -R -S -T U=7 "
            "-V -W X=8 -Y Z=17 other=76 \nKraft|Neu|rekka:DIR/fixture.rkc?disc=7a0b2c09\n");
}

}  // namespace
}  // namespace rekka::pages
