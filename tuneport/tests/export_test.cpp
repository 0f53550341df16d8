// The exporters as hosts meet them: a round trip through CDDB disc files,
// the CSV file as another program reads it, and exports that cannot be
// written.
#include <gmock/gmock.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <random>

#include "tuneport/tests/plugin_fixture.h"

namespace tuneport::testing {
namespace {

using ::testing::HasSubstr;
namespace fs = std::filesystem;

const char* const kCategories[] = {"blues", "classical", "country", "data", "folk", "jazz",
                                   "misc",  "newage",    "reggae",  "rock", "soundtrack"};

// The fields a CDDB disc file carries, as the importer stores them.
struct GeneratedDisc {
  uint32_t id;
  std::string artist, title, category;
  bool various;
  bool times;
  int32_t first_offset;
  std::vector<std::string> tracks;
  std::vector<int32_t> lengths;
};

std::string Word(std::mt19937& random) {
  static const char* const kWords[] = {"Blue", "Night", "Zoë", "Straße", "東京", "Song,",
                                       "\"Quoted\"", "Rock 'n' Roll", "Ça", "x"};
  return kWords[random() % std::size(kWords)];
}

std::string Words(std::mt19937& random, int most) {
  std::string text = Word(random);
  for (int n = static_cast<int>(random() % most); n > 0; --n) text += " " + Word(random);
  return text;
}

GeneratedDisc MakeDisc(std::mt19937& random, uint32_t index) {
  GeneratedDisc d;
  d.id = 0x01000000u + index * 0x1013u;
  d.various = random() % 10 == 0;
  d.artist = d.various ? "Various Artists" : Words(random, 3);
  // Names with a slash of their own, as "AC/DC", come back whole.
  if (!d.various && index % 13 == 0) d.artist += "/" + Words(random, 1);
  // Every 50th title is long enough to need continuation lines.
  d.title = index % 50 == 0 ? Words(random, 80) : Words(random, 5);
  d.category = kCategories[index % std::size(kCategories)];
  d.times = index % 7 != 0;
  d.first_offset = 150 + static_cast<int32_t>(random() % 300);
  const int count = 1 + static_cast<int>(random() % 25);
  int32_t total = d.first_offset;
  for (int t = 0; t < count; ++t) {
    d.tracks.push_back(t == 3 && index % 9 == 0 ? std::string() : Words(random, 4));
    int32_t length = 1000 + static_cast<int32_t>(random() % 30000);
    if (t == count - 1) length += 75 - (total + length) % 75;  // whole seconds, as CDDB keeps them
    d.lengths.push_back(length);
    total += length;
  }
  return d;
}

class ExportTest : public PluginTest {
 protected:
  void Store(const GeneratedDisc& d) {
    Ref<ICatalogueRecord> record;
    ASSERT_EQ(db_->CreateRecord(kRecordKindDisc, d.id, record.Put()), S_OK);
    PutText(record.Get(), "Artist", d.artist);
    PutText(record.Get(), "Title", d.title);
    PutText(record.Get(), "Category", d.category);
    PutInt(record.Get(), "VariousArtists", d.various ? 1 : 0);
    PutInt(record.Get(), "TrackCount", static_cast<int32_t>(d.tracks.size()));
    if (d.times) PutInt(record.Get(), "1stTrackOffset", d.first_offset);
    for (size_t t = 0; t < d.tracks.size(); ++t) {
      PutText(record.Get(), "Track" + std::to_string(t + 1), d.tracks[t]);
      if (d.times) PutInt(record.Get(), "Time" + std::to_string(t + 1), d.lengths[t]);
    }
    // Fields the format does not carry stay behind.
    PutText(record.Get(), "Label", "Not exported to xmcd");
    ASSERT_EQ(record->Save(), S_OK);
  }
  static void PutText(ICatalogueRecord* r, const std::string& name, const std::string& value) {
    VARIANT v = vantrel::com::MakeUtf8Variant(value);
    r->PutField(W(name).c_str(), &v);
    VariantClear(&v);
  }
  static void PutInt(ICatalogueRecord* r, const std::string& name, int32_t value) {
    VARIANT v = vantrel::com::MakeInt32Variant(value);
    r->PutField(W(name).c_str(), &v);
  }

  HRESULT Export(REFCLSID clsid, const std::string& target, Ref<IExporter>* kept = nullptr) {
    Ref<IExporter> exporter = NewPlugin<IExporter>(clsid, IID_IExporter);
    site_ = NewSite();
    HRESULT hr = exporter->Export(db_.Get(), site_.Get(), 0, W(target).c_str());
    if (kept) *kept = exporter;
    return hr;
  }

  static std::string FailureText(IExporter* exporter) {
    Ref<IPluginFailureText> failure;
    EXPECT_EQ(exporter->QueryInterface(IID_IPluginFailureText, failure.PutVoid()), S_OK);
    BSTR text = nullptr;
    failure->GetFailureText(&text);
    std::string out = text ? vantrel::text::Utf16ToUtf8(text) : "";
    SysFreeString(text);
    return out;
  }

  std::string CatalogueBytes() {
    std::ifstream in(PathOf("test.rkc"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static std::vector<std::string> FilesUnder(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    return files;
  }

  Ref<RecordingSite> site_;
};

// 1,000 discs out as disc files and back into an empty catalogue, one
// category folder at a time: every field the format carries is the same.
TEST_F(ExportTest, DiscFilesRoundTripEveryField) {
  std::mt19937 random(20);
  std::vector<GeneratedDisc> discs;
  db_->Lock();
  for (uint32_t i = 0; i < 1000; ++i) {
    discs.push_back(MakeDisc(random, i));
    Store(discs.back());
  }
  ASSERT_EQ(db_->Unlock(), S_OK);

  const std::string folder = PathOf("out");
  ASSERT_EQ(Export(CLSID_XmcdExportPlugin, folder), S_OK);
  ASSERT_EQ(site_->results.size(), 1u);
  EXPECT_EQ(site_->results[0].processed, 1000u);
  EXPECT_EQ(site_->progress.back(), std::make_pair(1000u, 1000u));
  EXPECT_EQ(FilesUnder(folder).size(), 1000u);

  db_->Close();
  ASSERT_EQ(db_->Create(W(PathOf("back.rkc")).c_str()), S_OK);
  for (const char* category : kCategories) {
    std::vector<std::u16string> wide;
    for (const auto& entry : fs::directory_iterator(folder + "/" + category)) {
      wide.push_back(W(entry.path().string()));
    }
    std::vector<const OLECHAR*> paths;
    for (const auto& w : wide) paths.push_back(w.c_str());
    Ref<IImporter> importer = NewPlugin<IImporter>(CLSID_CddbPlugin, IID_IImporter);
    Ref<ICddbImportOptions> options;
    ASSERT_EQ(importer->QueryInterface(IID_ICddbImportOptions, options.PutVoid()), S_OK);
    options->SetFiles(static_cast<uint32_t>(paths.size()), paths.data());
    options->SetCategory(W(category).c_str());
    ASSERT_EQ(importer->Import(db_.Get(), nullptr, 0, nullptr), S_OK);
  }
  ASSERT_EQ(DiscCount(), 1000u);
  for (const GeneratedDisc& d : discs) {
    SCOPED_TRACE(d.id);
    EXPECT_EQ(Disc(d.id, "Artist"), d.artist);
    EXPECT_EQ(Disc(d.id, "Title"), d.title);
    EXPECT_EQ(Disc(d.id, "Category"), d.category);
    EXPECT_EQ(Disc(d.id, "VariousArtists"), d.various ? "i:1" : "i:0");
    EXPECT_EQ(Disc(d.id, "TrackCount"), "i:" + std::to_string(d.tracks.size()));
    EXPECT_EQ(Disc(d.id, "1stTrackOffset"),
              d.times ? "i:" + std::to_string(d.first_offset) : "<missing>");
    for (size_t t = 0; t < d.tracks.size(); ++t) {
      EXPECT_EQ(Disc(d.id, "Track" + std::to_string(t + 1)), d.tracks[t]);
      EXPECT_EQ(Disc(d.id, "Time" + std::to_string(t + 1)),
                d.times ? "i:" + std::to_string(d.lengths[t]) : "<missing>");
    }
  }
}

// The CSV file as Python's csv module reads it: one row per disc and per
// track, quotes, commas, line breaks and UTF-8 intact.
TEST_F(ExportTest, CsvFileReadsBackInAnotherProgram) {
  SaveDisc(0x0a000001, {{"Artist", "Big \"Band\", The"}, {"Title", "Zoë\r\nLine two"},
                        {"Category", "jazz"}, {"Track1", "a,b"}, {"Track2", "東京"},
                        {"Lyric2", "la \"la\"\nla"}});
  {
    Ref<ICatalogueRecord> record;
    ASSERT_EQ(db_->OpenRecord(kRecordKindDisc, 0x0a000001, 0, record.Put()), S_OK);
    PutInt(record.Get(), "TrackCount", 2);
    PutInt(record.Get(), "Time1", 14025);
    ASSERT_EQ(record->Save(), S_OK);
  }
  SaveDisc(0x0a000002, {{"Title", std::string(100000, 'x')}});  // no tracks, a huge field
  const std::string file = PathOf("all.csv");
  ASSERT_EQ(Export(CLSID_CsvExportPlugin, file), S_OK);
  EXPECT_EQ(site_->results.at(0).processed, 2u);

  const std::string script =
      "import csv,sys,json\n"
      "rows=list(csv.DictReader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
      "print(json.dumps([[r['Disc ID'],r['Track'],r['Artist'],r['Title'][:20],r['Length'],"
      "r['Lyrics'],r['Category']] for r in rows],ensure_ascii=False))\n";
  auto r = vantrel::testing::RunProcess({"/usr/bin/python3", "-c", script, file});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output,
            "[[\"0a000001\", \"\", \"Big \\\"Band\\\", The\", \"Zoë\\r\\nLine two\", \"\", \"\", "
            "\"jazz\"], "
            "[\"0a000001\", \"1\", \"\", \"a,b\", \"14025\", \"\", \"\"], "
            "[\"0a000001\", \"2\", \"\", \"東京\", \"\", \"la \\\"la\\\"\\nla\", \"\"], "
            "[\"0a000002\", \"\", \"\", \"xxxxxxxxxxxxxxxxxxxx\", \"\", \"\", \"\"]]\n");
}

// Links planted where the export writes, at the file's name and at the name
// a temporary would likely take: the files they point to stay as they were,
// the export lands in a new file of the usual permissions, and no
// temporary is left.
TEST_F(ExportTest, PlantedLinksAreNeverWrittenThrough) {
  SaveDisc(0x0a000001, {{"Artist", "Band"}, {"Title", "One"}, {"Category", "jazz"}, {"Track1", "a"}});
  {
    Ref<ICatalogueRecord> record;
    ASSERT_EQ(db_->OpenRecord(kRecordKindDisc, 0x0a000001, 0, record.Put()), S_OK);
    PutInt(record.Get(), "TrackCount", 1);
    ASSERT_EQ(record->Save(), S_OK);
  }
  struct Case {
    const char* name;
    CLSID clsid;
    const char* target;  // handed to the exporter
    const char* file;    // the file it writes
  };
  const Case cases[] = {
      {"csv", CLSID_CsvExportPlugin, "all.csv", "all.csv"},
      {"xmcd", CLSID_XmcdExportPlugin, "discs", "discs/jazz/0a000001"},
  };
  const mode_t old_mask = umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = PathOf(c.file);
    fs::create_directories(fs::path(file).parent_path());
    const std::string outside = WriteFile(std::string("outside-") + c.name, "keep me\n");
    const std::string outside_part = WriteFile(std::string("outside-part-") + c.name, "keep me too\n");
    fs::create_symlink(outside, file);
    fs::create_symlink(outside_part, file + ".part");
    ASSERT_EQ(Export(c.clsid, PathOf(c.target)), S_OK);
    std::ifstream in(outside), in_part(outside_part);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me\n");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in_part), {}), "keep me too\n");
    EXPECT_FALSE(fs::is_symlink(file));
    std::ifstream written(file);
    EXPECT_THAT(std::string(std::istreambuf_iterator<char>(written), {}), HasSubstr("One"));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644));
    EXPECT_TRUE(fs::is_symlink(file + ".part"));  // someone else's, left alone
    for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.find(".part") == std::string::npos || entry.path().string() == file + ".part")
          << name;
    }
  }
  umask(old_mask);
}

// A folder that cannot be written and a disc that fills up: the export
// fails with the system's reason, names what is incomplete, leaves no
// cut-off file and does not touch the catalogue.
TEST_F(ExportTest, UnwritableTargetsFailClearlyAndLeaveTheCatalogueAlone) {
  std::mt19937 random(3);
  db_->Lock();
  for (uint32_t i = 0; i < 200; ++i) Store(MakeDisc(random, i));
  ASSERT_EQ(db_->Unlock(), S_OK);
  const std::string before = CatalogueBytes();

  struct Case {
    const char* name;
    CLSID clsid;
    const char* target;
    HRESULT result;
    const char* says;
  };
  const Case cases[] = {
      {"xmcd, disc full", CLSID_XmcdExportPlugin, "full", STG_E_MEDIUMFULL,
       "disc files written before it in"},
      {"csv, disc full", CLSID_CsvExportPlugin, "full/all.csv", STG_E_MEDIUMFULL,
       "the incomplete copy was removed"},
      {"xmcd, read-only", CLSID_XmcdExportPlugin, "ro", STG_E_ACCESSDENIED, "Permission denied"},
      {"csv, read-only", CLSID_CsvExportPlugin, "ro/all.csv", STG_E_ACCESSDENIED,
       "Permission denied"},
  };
  fs::create_directories(PathOf("full"));
  fs::create_directories(PathOf("ro"));
  chmod(PathOf("ro").c_str(), 0555);
  const bool root = geteuid() == 0;  // root writes into read-only folders
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool full = std::string(c.target).rfind("full", 0) == 0;
    if (!full && root) continue;
    // A file-size limit stands in for a disc that fills up (the larger disc
    // files pass it, so the xmcd export fails part way).
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    if (full) {
      rlimit small = old;
      small.rlim_cur = c.clsid == CLSID_CsvExportPlugin ? 20000 : 1000;
      setrlimit(RLIMIT_FSIZE, &small);
    }
    Ref<IExporter> exporter;
    HRESULT hr = Export(c.clsid, PathOf(c.target), &exporter);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(hr, c.result);
    const std::string text = FailureText(exporter.Get());
    EXPECT_THAT(text, HasSubstr(c.says));
    EXPECT_THAT(text, HasSubstr(PathOf(full ? "full" : "ro")));
    // What is there is complete: no .part file, no CSV file, and every disc
    // file up to its last line.
    for (const std::string& f : FilesUnder(PathOf(full ? "full" : "ro"))) {
      EXPECT_EQ(f.find(".part"), std::string::npos) << f;
      EXPECT_EQ(f.find("all.csv"), std::string::npos) << f;
      std::ifstream in(f);
      std::string bytes(std::istreambuf_iterator<char>(in), {});
      EXPECT_TRUE(bytes.ends_with("PLAYORDER=\n")) << f;
    }
  }
  chmod(PathOf("ro").c_str(), 0755);
  EXPECT_EQ(CatalogueBytes(), before);
}

}  // namespace
}  // namespace tuneport::testing
