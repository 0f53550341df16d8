// The catalogue access layer: the integer list form, typed values with
// defaults, the four-record cache and its write-back, the fatal end, and the
// open algorithm (against a fake database and against the real server).
#include "tunebay/catalogue_access.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/tests/run_process.h"
#include "platform/com/tests/temp_config_dir.h"
#include "tunebay/fatal_exception.h"
#include "tunebay/int_list.h"
#include "tunebay/registry_settings.h"
#include "tunebay/tests/fake_catalogue.h"
#include "tunebay/tests/message_capture.h"

namespace tunebay {
namespace {

using testing::FakeStore;
using testing::MessageCapture;

std::vector<int> Decode(std::u16string_view text, int capacity = 512) {
  std::vector<int> out(static_cast<size_t>(capacity));
  out.resize(static_cast<size_t>(DecodeIntList(text, capacity, out.data())));
  return out;
}

TEST(IntList, EncodesCountAndValuesPlus32) {
  std::u16string text;
  const int list[] = {2, 0, 1};
  ASSERT_EQ(EncodeIntList(3, list, &text), S_OK);
  EXPECT_EQ(text, (std::u16string{35, 34, 32, 33}));
  ASSERT_EQ(EncodeIntList(0, nullptr, &text), S_OK);
  EXPECT_EQ(text, u" ");
  const int top[] = {222};
  ASSERT_EQ(EncodeIntList(1, top, &text), S_OK);
  EXPECT_EQ(Decode(text), std::vector<int>{222});
}

TEST(IntList, OutOfRangeValuesAreRefusedAndLeaveTheTextAlone) {
  std::u16string text = u"untouched";
  const int bad[] = {1, 223};
  EXPECT_EQ(EncodeIntList(2, bad, &text), E_INVALIDARG);
  const int negative[] = {-1};
  EXPECT_EQ(EncodeIntList(1, negative, &text), E_INVALIDARG);
  std::vector<int> many(223, 0);
  EXPECT_EQ(EncodeIntList(223, many.data(), &text), E_INVALIDARG);
  EXPECT_EQ(text, u"untouched");
}

TEST(IntList, MalformedListsReadAsEmpty) {
  const std::u16string cases[] = {
      u"",                             // nothing at all
      std::u16string{36, 33},          // announces 4, one follows
      std::u16string{33, 33, 33},      // announces 1, two follow
      std::u16string{31},              // count below 32
      std::u16string{34, 33, 10},      // a value below 32
  };
  for (const std::u16string& text : cases) EXPECT_TRUE(Decode(text).empty());
}

TEST(IntList, ALongListIsCutToTheCapacity) {
  std::u16string text(1, static_cast<char16_t>(600 + 32));
  for (int i = 0; i < 600; ++i) text.push_back(static_cast<char16_t>(32 + i % 200));
  const std::vector<int> got = Decode(text, 512);
  ASSERT_EQ(got.size(), 512u);
  EXPECT_EQ(got[511], 511 % 200);
}

class AccessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(access_.Open("/discs/test.rkc", 0)); }

  vantrel::testing::TempConfigDir config_;
  std::shared_ptr<FakeStore> store_ = std::make_shared<FakeStore>();
  CatalogueAccess access_{testing::FakeFactory(store_), "/opt/tunebay/"};
  MessageCapture messages_;
};

TEST_F(AccessTest, SettingsAreNamedSectionBackslashKeyAndConvertOrDefault) {
  store_->SetSetting("General\\Text", "12");
  store_->SetSetting("General\\Word", "twelve");
  access_.SetInt("General", "SkipTime", 20);
  access_.SetString("General", "Drive", "E");
  EXPECT_EQ(access_.GetInt("General", "SkipTime", 15), 20);
  EXPECT_EQ(access_.GetInt("General", "Text", 0), 12);
  EXPECT_EQ(access_.GetInt("General", "Word", 7), 7);  // no number: the default
  EXPECT_EQ(access_.GetString("General", "SkipTime", ""), "20");
  EXPECT_EQ(access_.GetInt("General", "Missing", -4), -4);
  access_.WriteBack();
  EXPECT_EQ(store_->Text(kRecordKindGlobal, 0, "General\\SkipTime"), u"20");
  EXPECT_EQ(store_->Text(kRecordKindGlobal, 0, "General\\Drive"), u"E");
}

TEST_F(AccessTest, ListsRoundTripAndABadListWritesNothing) {
  const int list[] = {2, 0, 1};
  EXPECT_EQ(access_.SetDiscIntList(0x1234, "PlayList", 3, list), S_OK);
  int out[512];
  ASSERT_EQ(access_.GetDiscIntList(0x1234, "PlayList", 512, out), 3);
  EXPECT_EQ(out[0], 2);
  const int bad[] = {5, 223};
  EXPECT_EQ(access_.SetDiscIntList(0x1234, "PlayList", 2, bad), E_INVALIDARG);
  EXPECT_EQ(access_.SetIntList("Display", "MenuShape2", 2, bad), E_INVALIDARG);
  access_.WriteBack();
  EXPECT_EQ(store_->Text(kRecordKindDisc, 0x1234, "PlayList"), (std::u16string{35, 34, 32, 33}));
  EXPECT_FALSE(store_->Has(kRecordKindGlobal, 0, "Display\\MenuShape2"));
  EXPECT_EQ(access_.GetDiscIntList(0x99, "PlayList", 512, out), 0);  // missing: " "
}

TEST_F(AccessTest, RecordsAreOpenedOnceAndWrittenBackTogether) {
  for (int round = 0; round < 3; ++round) {
    access_.GetDiscString(0xA, "Artist", "Artist");
    access_.SetDiscInt(0xA, "TrackCount", 9);
    access_.GetInt("General", "AutoStart", 1);
  }
  EXPECT_EQ(store_->opens, 2);  // one disc record (created) and the settings
  EXPECT_EQ(store_->saves, 0);
  EXPECT_TRUE(access_.HasOpenRecords());
  access_.WriteBack();
  EXPECT_EQ(store_->saves, 1);  // the disc; the settings were only read
  EXPECT_EQ(store_->locks, 1);
  EXPECT_EQ(store_->unlocks, 1);
  EXPECT_EQ(store_->live_records, 0);
  EXPECT_FALSE(access_.HasOpenRecords());
  EXPECT_EQ(store_->DiscInt(0xA, "TrackCount"), 9);
  access_.WriteBack();  // nothing open: no write-back at all
  EXPECT_EQ(store_->locks, 1);
}

TEST_F(AccessTest, AFifthDiscBeforeIdleEndsWithTheRecordMessageThenFailuresAreSilent) {
  for (uint32_t id = 1; id <= 4; ++id) access_.SetDiscInt(id, "Status", 1);
  EXPECT_THROW(access_.GetDiscInt(0x0000000e, "Status", 0), CFatalException);
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_EQ(messages_.Texts()[0],
            "Fatal error opening database file:\n/discs/test.rkc [Record 0000000e]\n"
            "The file may be damaged or in use by another program.\n\nTunebay will now close.");
  // Silent from now on: defaults, nothing thrown, nothing shown.
  EXPECT_EQ(access_.GetDiscInt(0xF, "Status", 42), 42);
  access_.SetDiscInt(0xF, "Status", 3);
  EXPECT_EQ(access_.GetDiscInt(2, "Status", 0), 1);  // cached records still serve
  EXPECT_EQ(messages_.Texts().size(), 1u);
  access_.WriteBack();
  EXPECT_FALSE(store_->Has(kRecordKindDisc, 0xF, "Status"));
  EXPECT_EQ(store_->DiscInt(4, "Status"), 1);
}

TEST_F(AccessTest, WriteBackKeepsWhatOtherProgramsStoredMeanwhile) {
  store_->SetText(kRecordKindDisc, 0xA, "Artist", u"Old");
  access_.SetDiscString(0xA, "Title", "Mine");
  access_.SetInt("General", "SkipTime", 20);
  // Another program changes the same records before the player is idle.
  store_->SetText(kRecordKindDisc, 0xA, "Artist", u"Theirs");
  store_->SetSetting("General\\Drive", "F");
  access_.WriteBack();
  EXPECT_EQ(store_->Disc(0xA, "Artist"), "Theirs");
  EXPECT_EQ(store_->Disc(0xA, "Title"), "Mine");
  EXPECT_EQ(store_->Text(kRecordKindGlobal, 0, "General\\Drive"), u"F");
  EXPECT_EQ(store_->Text(kRecordKindGlobal, 0, "General\\SkipTime"), u"20");
  EXPECT_EQ(store_->locks, 1);
}

TEST_F(AccessTest, AWriteBackThatDoesNotReachTheFileSaysWhyAndKeepsTheChange) {
  struct Case {
    const char* name;
    HRESULT save, unlock;
    const char* reason;
  };
  for (const Case& c : {Case{"save", STG_E_MEDIUMFULL, S_OK, "\nThe disk is full.\n"},
                        Case{"unlock", S_OK, STG_E_WRITEFAULT, "\nThe disk could not be written.\n"},
                        Case{"locked", S_OK, S_OK, "\nAnother program holds the file locked.\n"}}) {
    SCOPED_TRACE(c.name);
    testing::MessageCapture messages;  // No, and No: plays on read-only
    auto store = std::make_shared<testing::FakeStore>();
    CatalogueAccess access(testing::FakeFactory(store), "/opt/tunebay/");
    ASSERT_TRUE(access.Open("/discs/test.rkc", 0));
    access.SetDiscInt(0x1502fb03, "Status", 2);
    store->fail_save = c.save;
    store->fail_unlock = c.unlock;
    if (std::string(c.name) == "locked") store->fail_lock = STG_E_SHAREVIOLATION;
    EXPECT_NO_THROW(access.WriteBack());
    ASSERT_EQ(messages.Texts().size(), 2u);
    EXPECT_EQ(messages.Texts()[0].rfind("Could not save to the catalogue:\n/discs/test.rkc [Record 1502fb03]" +
                                            std::string(c.reason),
                                        0),
              0u)
        << messages.Texts()[0];
    EXPECT_TRUE(access.read_only());
    EXPECT_EQ(access.GetDiscInt(0x1502fb03, "Status", 0), 2);
    access.Close();  // nothing more asked
    EXPECT_EQ(messages.Texts().size(), 2u);
  }
}

TEST_F(AccessTest, AnUnopenableSettingsRecordIsFatalOnce) {
  store_->failing.insert({kRecordKindGlobal, 0});
  EXPECT_THROW(access_.GetInt("General", "AutoStart", 1), CFatalException);
  EXPECT_EQ(access_.GetInt("General", "AutoStart", 1), 1);
  access_.SetInt("General", "AutoStart", 0);
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_NE(messages_.Texts()[0].find("/discs/test.rkc [Global Settings]\n"), std::string::npos);
}

TEST_F(AccessTest, ADiscRecordThatCanBeNeitherOpenedNorCreatedIsFatal) {
  store_->failing.insert({kRecordKindDisc, 0x1502fb03});
  EXPECT_THROW(access_.SetDiscString(0x1502fb03, "Artist", "x"), CFatalException);
  EXPECT_NE(messages_.Texts().at(0).find("[Record 1502fb03]"), std::string::npos);
}

TEST(OpenCatalogue, PathComesFromTheCallerTheRegistryOrBesideTheProgram) {
  vantrel::testing::TempConfigDir config;
  auto store = std::make_shared<FakeStore>();
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                        ("tunebay-default-" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch / "player");
  const std::string program = (scratch / "player").string() + "/";
  {
    CatalogueAccess access(testing::FakeFactory(store), program);
    ASSERT_TRUE(access.Open("", 0));
    EXPECT_EQ(access.path(), program + "default.rkc");
  }
  {
    // Installed in a folder nobody may write: the user's data folder.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string saved_data = saved ? saved : "";
    setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    CatalogueAccess access(testing::FakeFactory(store), "/nonexistent/apps/player/");
    ASSERT_TRUE(access.Open("", 0));
    EXPECT_EQ(access.path(), (scratch / "data" / "vantrel" / "default.rkc").string());
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "data" / "vantrel"));
    if (saved) setenv("XDG_DATA_HOME", saved_data.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  }
  std::filesystem::remove_all(scratch);
  SetDefaultCataloguePath("/home/ann/Discs.rkc");
  {
    CatalogueAccess access(testing::FakeFactory(store), "/apps/player/");
    ASSERT_TRUE(access.Open("", 0));
    EXPECT_EQ(access.path(), "/home/ann/Discs.rkc");
  }
  CatalogueAccess access(testing::FakeFactory(store), "/apps/player/");
  ASSERT_TRUE(access.Open("/mnt/other.rkc", 0));
  EXPECT_EQ(access.path(), "/mnt/other.rkc");
  EXPECT_EQ(store->opened_path, "/mnt/other.rkc");
  access.Close();
  EXPECT_TRUE(access.path().empty());
}

// Against the real server: a fresh registry with rekka registered.
class RealCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    auto reg = vantrel::testing::RunProcess({REGSVR_PATH, REKKA_LIBRARY_PATH});
    ASSERT_EQ(reg.exit_code, 0) << reg.output;
    std::string pattern = (std::filesystem::temp_directory_path() / "tunebay-access-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  vantrel::testing::TempConfigDir config_;
  std::string dir_;
};

TEST_F(RealCatalogue, OpenFlagsDecideBetweenCreatingAskingAndTheFinalMessage) {
  const std::string missing = dir_ + "missing.rkc";
  {
    MessageCapture messages;
    CatalogueAccess access({}, dir_);
    EXPECT_FALSE(access.Open(missing, 0));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{
                                    "Could not open or create the database:\n" + missing +
                                    "\nThere is no such file.\n"
                                    "Try starting Tunebay with the /wizard command-line option.\n\n"
                                    "Tunebay will now close."});
    EXPECT_FALSE(access.Open(missing, kOpenSilent));
    EXPECT_EQ(messages.messages.size(), 1u);
    // Asked, answered No: false without a further message.
    EXPECT_FALSE(access.Open(missing, kOpenBrowseOnFailure));
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[1].buttons, MessageButtons::kYesNo);
    EXPECT_EQ(messages.messages[1].text, "Could not open database:\n" + missing +
                                             "\nThere is no such file.\n\nWould you like to browse for the database file?");
  }
  {
    CatalogueAccess access({}, dir_);
    ASSERT_TRUE(access.Open(dir_ + "made.rkc", kOpenCreateIfMissing));
    access.SetInt("General", "SkipTime", 9);
  }  // closing writes back
  // Yes, and the browsed file opens: it becomes the default catalogue.
  MessageCapture yes(MessageAnswer::kYes);
  const std::string made = dir_ + "made.rkc";
  BrowseHandler previous = SetBrowseHandler([&](const std::string& start) {
    EXPECT_EQ(start, missing);
    return made;
  });
  CatalogueAccess access({}, dir_);
  ASSERT_TRUE(access.Open(missing, kOpenBrowseOnFailure));
  EXPECT_EQ(access.path(), made);
  EXPECT_EQ(access.GetInt("General", "SkipTime", 15), 9);
  EXPECT_EQ(DefaultCataloguePath(), made);
  SetBrowseHandler(previous);
}

TEST_F(RealCatalogue, ABrowsedFileThatFailsTooShowsTheFinalMessage) {
  MessageCapture yes(MessageAnswer::kYes);
  BrowseHandler previous = SetBrowseHandler([&](const std::string&) { return dir_ + "nope.rkc"; });
  CatalogueAccess access({}, dir_);
  EXPECT_FALSE(access.Open(dir_ + "first.rkc", kOpenBrowseOnFailure));
  ASSERT_EQ(yes.messages.size(), 2u);
  EXPECT_EQ(yes.messages[1].text.rfind("Could not open or create the database:\n" + dir_ + "nope.rkc", 0), 0u);
  EXPECT_EQ(DefaultCataloguePath(), "");
  SetBrowseHandler(previous);
}

TEST_F(RealCatalogue, TheDefaultCatalogueBesideTheProgramIsUsed) {
  {
    CatalogueAccess maker({}, dir_);
    ASSERT_TRUE(maker.Open(dir_ + "default.rkc", kOpenCreateIfMissing));
  }
  CatalogueAccess access({}, dir_);
  ASSERT_TRUE(access.Open("", 0));
  EXPECT_EQ(access.path(), dir_ + "default.rkc");
}

TEST_F(RealCatalogue, ValuesReachTheFileAtWriteBackAndListValuesAreDistinct) {
  CatalogueAccess access({}, dir_);
  ASSERT_TRUE(access.Open(dir_ + "c.rkc", kOpenCreateIfMissing));
  access.SetDiscString(1, "Artist", "K\u00e4ltewelle");
  access.SetDiscString(2, "Artist", "Vantrel Ensemble");
  access.SetDiscString(3, "Artist", "K\u00e4ltewelle");
  const int list[] = {3, 4, 5, 9};
  ASSERT_EQ(access.SetDiscIntList(3, "PlayList", 4, list), S_OK);
  access.SetInt("General", "RecallHours", 5);
  access.WriteBack();

  CatalogueAccess other({}, dir_);
  ASSERT_TRUE(other.Open(dir_ + "c.rkc", 0));
  int out[512];
  ASSERT_EQ(other.GetDiscIntList(3, "PlayList", 512, out), 4);
  EXPECT_EQ(out[3], 9);
  EXPECT_EQ(other.GetInt("General", "RecallHours", 2), 5);
  std::vector<std::string> artists = other.ListValues("Artist");
  std::sort(artists.begin(), artists.end());
  EXPECT_EQ(artists, (std::vector<std::string>{"K\u00e4ltewelle", "Vantrel Ensemble"}));
}

TEST_F(RealCatalogue, ImportWithoutThePlugInRegisteredSaysSo) {
  MessageCapture messages;
  CatalogueAccess access({}, dir_);
  ASSERT_TRUE(access.Open(dir_ + "c.rkc", kOpenCreateIfMissing));
  EXPECT_EQ(access.ImportVersion20("", nullptr), Version20Import::kFailed);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Cannot load import module."});
}

}  // namespace
}  // namespace tunebay
