// The version 2.0 importer through its component interfaces: disc and
// settings sections, typed values, flags, collisions, damaged files.
#include <gmock/gmock.h>

#include "tuneport/ini_file.h"
#include "tuneport/tests/plugin_fixture.h"
#include "tuneport/version20_plugin.h"

namespace tuneport::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// An old player's file as it was found on disk: ANSI texts, CR LF, a
// comment, a damaged header, keys repeated in another case.
const char kOldFile[] =
    "; written by the old player\r\n"
    "[General]\r\n"
    "Volume=12\r\n"
    "SkipTime = 012\r\n"
    "Offset=-1\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Greeting=\"  quoted  \"\r\n"
    "\r\n"
    "[1a2b3c4d]\r\n"
    "artist=Old Band\r\n"
    "title=Caf\xE9 Songs\r\n"
    "numtracks=3\r\n"
    "ARTIST=ignored, the first one counts\r\n"
    "[broken header\r\n"
    "lost=1\r\n"
    "[1A2B3C4E]\r\n"
    "artist=Capitals\r\n"
    "[1a2b3c4]\r\n"
    "x=7 digits\r\n"
    "[1a2b3c4g]\r\n"
    "y=letter beyond f\r\n"
    "[00000000]\r\n"
    "artist=no disc id\r\n"
    "[general]\r\n"
    "Volume=99\r\n";

class Version20Test : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    importer_ = NewPlugin<IImporter>(CLSID_Version20Plugin, IID_IImporter);
    site_ = NewSite();
    file_ = WriteFile("tunebay.ini", kOldFile);
  }
  HRESULT Import(uint32_t flags, const std::string& path) {
    std::u16string wide = W(path);
    return importer_->Import(db_.Get(), site_.Get(), flags, wide.c_str());
  }

  Ref<IImporter> importer_;
  Ref<RecordingSite> site_;
  std::string file_;
};

TEST(Version20Rules, SectionNamesOfEightHexDigitsAreDiscs) {
  EXPECT_TRUE(C20Plugin::IsDiscSection("1a2b3c4d"));
  EXPECT_TRUE(C20Plugin::IsDiscSection("1A2B3C4D"));
  for (const char* settings : {"1a2b3c4", "1a2b3c4d5", "1a2b3c4g", "General", "", "1a2b 3c4"}) {
    EXPECT_FALSE(C20Plugin::IsDiscSection(settings)) << settings;
  }
}

TEST(Version20Rules, OnlyDigitsBecomeNumbers) {
  struct Case {
    const char* value;
    VARTYPE vt;
    int32_t number;
  };
  const Case cases[] = {
      {"12", VT_I4, 12},         {"012", VT_I4, 12},       {"", VT_I4, 0},
      {"2147483647", VT_I4, INT32_MAX}, {"-1", VT_BSTR, 0}, {"+5", VT_BSTR, 0},
      {"1 2", VT_BSTR, 0},       {"12a", VT_BSTR, 0},      {"2147483648", VT_BSTR, 0},
      {"99999999999999999999", VT_BSTR, 0},
  };
  for (const Case& c : cases) {
    VARIANT v = TypedValue(c.value);
    EXPECT_EQ(v.vt, c.vt) << c.value;
    if (v.vt == VT_I4) {
      EXPECT_EQ(v.lVal, c.number) << c.value;
    } else {
      EXPECT_EQ(vantrel::com::Utf8FromBstr(v.bstrVal), c.value);
    }
    VariantClear(&v);
  }
}

TEST_F(Version20Test, DiscSectionsBecomeRecordsAndSettingsOnlyWhenAsked) {
  ASSERT_EQ(Import(kVersion20PathGiven, file_), S_OK);
  EXPECT_EQ(Disc(0x1a2b3c4d, "artist"), "Old Band");
  EXPECT_EQ(Disc(0x1a2b3c4d, "title"), "Café Songs");
  EXPECT_EQ(Disc(0x1a2b3c4d, "numtracks"), "i:3");
  EXPECT_EQ(Disc(0x1a2b3c4d, "ARTIST"), "<missing>");
  EXPECT_EQ(Disc(0x1a2b3c4e, "artist"), "Capitals");
  EXPECT_EQ(Global("General\\Volume"), "<missing>");
  EXPECT_EQ(DiscCount(), 2u);
  EXPECT_THAT(site_->statuses, ElementsAre("Importing from version 2.0 format..."));
  ASSERT_EQ(site_->results.size(), 1u);
  EXPECT_EQ(site_->results[0].processed, 2u);
  EXPECT_EQ(site_->results[0].created, 2u);

  site_->results.clear();
  ASSERT_EQ(Import(kVersion20PathGiven | kVersion20ImportSettings, file_), S_OK);
  EXPECT_EQ(Global("General\\Volume"), "i:12");  // the first [General] counts
  EXPECT_EQ(Global("General\\SkipTime"), "i:12");
  EXPECT_EQ(Global("General\\Offset"), "-1");
  EXPECT_EQ(Global("General\\Empty"), "i:0");
  EXPECT_EQ(Global("General\\NoEquals"), "i:0");
  EXPECT_EQ(Global("General\\Greeting"), "  quoted  ");
  EXPECT_EQ(Global("1a2b3c4\\x"), "7 digits");
  EXPECT_EQ(Global("1a2b3c4g\\y"), "letter beyond f");
  EXPECT_EQ(Global("broken header\\lost"), "<missing>");
  // Settings are not counted; the discs existed and were overwritten.
  ASSERT_EQ(site_->results.size(), 1u);
  EXPECT_EQ(site_->results[0].processed, 2u);
  EXPECT_EQ(site_->results[0].updated, 2u);
}

// Control characters in the old file's texts are dropped as they are from
// CDDB replies, in disc sections and settings alike.
TEST_F(Version20Test, ControlCharactersAreNotStored) {
  const std::string file = WriteFile(
      "evil.ini", "[General]\nGreeting=hi\x1b]0;owned\x07 there\n"
                  "[0000beef]\nartist=Old\x1b[31m Band\x07\ntitle=Caf\xE9\x81\x1b\ttime\nnumtracks=2\n");
  ASSERT_EQ(Import(kVersion20PathGiven | kVersion20ImportSettings, file), S_OK);
  EXPECT_EQ(Disc(0xbeef, "artist"), "Old[31m Band");
  EXPECT_EQ(Disc(0xbeef, "title"), "Café time");  // 0x81: a C1 control in Windows-1252 too
  EXPECT_EQ(Disc(0xbeef, "numtracks"), "i:2");
  EXPECT_EQ(Global("General\\Greeting"), "hi]0;owned there");
}

TEST_F(Version20Test, ProgressCountsTheBytesOfTheSectionNameList) {
  ASSERT_EQ(Import(kVersion20PathGiven, file_), S_OK);
  // General, 1a2b3c4d, 1A2B3C4E, 1a2b3c4, 1a2b3c4g, 00000000, each with a zero.
  EXPECT_THAT(site_->progress, ElementsAre(Pair(8u, 52u), Pair(17u, 52u), Pair(26u, 52u),
                                           Pair(34u, 52u), Pair(43u, 52u), Pair(52u, 52u)));
}

TEST_F(Version20Test, CollisionsSkipOrStopTheWholeImport) {
  SaveDisc(0x1a2b3c4d, {{"artist", "Kept"}});
  SaveDisc(0x1a2b3c4e, {{"artist", "Kept"}});
  site_->answers = {kOverwriteSkip, kOverwriteAbort};
  ASSERT_EQ(Import(kVersion20PathGiven | kVersion20ImportSettings, file_), S_OK);
  EXPECT_EQ(Disc(0x1a2b3c4d, "artist"), "Kept");
  EXPECT_EQ(Disc(0x1a2b3c4e, "artist"), "Kept");
  // The stop came before the settings sections after it.
  EXPECT_EQ(Global("General\\Volume"), "i:12");
  EXPECT_EQ(Global("1a2b3c4\\x"), "<missing>");
  ASSERT_EQ(site_->results.size(), 1u);
  EXPECT_EQ(site_->results[0].processed, 1u);
  EXPECT_EQ(site_->results[0].skipped, 1u);
  EXPECT_EQ(site_->progress.size(), 2u);
}

TEST_F(Version20Test, AFileWithoutSectionsImportsNothing) {
  for (const std::string& path :
       {WriteFile("keys.ini", "a=1\nb=2\n[unterminated\nc=3\n"), PathOf("missing.ini")}) {
    EXPECT_EQ(Import(kVersion20PathGiven | kVersion20ImportSettings, path), S_FALSE) << path;
  }
  EXPECT_TRUE(site_->results.empty());
  EXPECT_TRUE(site_->progress.empty());
}

TEST_F(Version20Test, DefaultFileWithoutDialogAndNoDialogWithoutADisplay) {
  std::string default_file = config_.path() + "/tunebay.ini";
  { std::ofstream(default_file) << "[0000abcd]\nartist=From the default file\n"; }
  EXPECT_EQ(C20Plugin::DefaultFile(), default_file);
  ASSERT_EQ(importer_->Import(db_.Get(), nullptr, kVersion20DefaultFile | kVersion20ImportSettings,
                              nullptr),
            S_OK);
  EXPECT_EQ(Disc(0xabcd, "artist"), "From the default file");
  // Flags 0 ask for the file in a dialog: none here.
  EXPECT_EQ(importer_->Import(db_.Get(), site_.Get(), 0, nullptr), E_NOTIMPL);
}

TEST(IniFile, DamagedLinesAreSkippedAndValuesCut) {
  std::string bytes = "[s]\n=no key\n   \n  spaced key  =  spaced value  \nlong=" +
                      std::string(5000, 'v') + "\nutf=" + std::string(4094, 'v') + "éé\n" +
                      std::string(70000, 'k') + "=too long a line\n'q'='single'\n[t]x\n";
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
  ASSERT_NE(file, nullptr);
  IniFile ini = IniFile::Read(file);
  std::fclose(file);
  EXPECT_THAT(ini.SectionNames(), ElementsAre("s", "t"));
  EXPECT_EQ(ini.Value("S", "SPACED KEY"), "spaced value");
  EXPECT_EQ(ini.Value("s", "long").size(), IniFile::kMaxValue);
  EXPECT_EQ(ini.Value("s", "utf"), std::string(4094, 'v') + "é");  // cut by characters
  EXPECT_EQ(ini.Value("s", "'q'"), "single");
  EXPECT_EQ(ini.Value("s", "missing"), "");
  EXPECT_EQ(ini.Value("nope", "x"), "");
  // The overlong line was cut to its first 64 KiB, which hold no "=".
  EXPECT_EQ(ini.KeyNames("s").size(), 5u);
}

}  // namespace
}  // namespace tuneport::testing
