// A catalogue the disk will not write: at start the player says why and,
// when the file can still be read, plays on with it read-only; a write-back
// that fails while running says why, keeps the changes in memory and offers
// to save them again or as another file. The disk refuses through the io
// fault shim, linked in here and preloaded into real players.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tunebay/catalogue_access.h"
#include "tunebay/registry_settings.h"
#include "tunebay/tests/message_capture.h"
#include "tunebay/tests/player_process.h"

extern "C" int vantrel_io_fault_shim_present();

namespace tunebay::testing {
namespace {

constexpr uint32_t kDisc = 0x0a0b0c0d;

// The disk behind every file whose path holds `part` refuses all writes.
class FullDisk {
 public:
  explicit FullDisk(const char* part) {
    setenv("VANTREL_IO_FAULT_PATH", part, 1);
    setenv("VANTREL_IO_FAULT_PWRITES", "0", 1);
  }
  ~FullDisk() { Clear(); }
  static void Clear() {
    unsetenv("VANTREL_IO_FAULT_PWRITES");
    unsetenv("VANTREL_IO_FAULT_PATH");
  }
};

// The files whose path holds `part` cannot be opened for writing, as a
// read-only file (or one in a read-only folder) for a user who is not root.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const char* part) {
    setenv("VANTREL_IO_FAULT_PATH", part, 1);
    setenv("VANTREL_IO_FAULT_READONLY", "1", 1);
  }
  ~ReadOnlyFile() { Clear(); }
  static void Clear() {
    unsetenv("VANTREL_IO_FAULT_READONLY");
    unsetenv("VANTREL_IO_FAULT_PATH");
  }
};

// Answers the questions in turn (then No); the runs a step when its
// question comes. Records every text.
class ScriptedAnswers {
 public:
  struct Step {
    MessageAnswer answer;
    std::function<void()> before = {};
  };
  explicit ScriptedAnswers(std::vector<Step> steps) : steps_(std::move(steps)) {
    previous_ = SetMessageHandler([this](const PlayerMessage& m) {
      texts.push_back(m.text);
      if (m.buttons != MessageButtons::kYesNo) return MessageAnswer::kOk;
      if (next_ >= steps_.size()) return MessageAnswer::kNo;
      const Step& step = steps_[next_++];
      if (step.before) step.before();
      return step.answer;
    });
  }
  ~ScriptedAnswers() { SetMessageHandler(previous_); }
  std::vector<std::string> texts;

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  MessageHandler previous_;
};

class ReadOnlyCatalogue : public PlayerProcessTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(vantrel_io_fault_shim_present(), 1);
    PlayerProcessTest::SetUp();
    CatalogueAccess access;
    ASSERT_TRUE(access.Open(catalogue_, 0));
    access.SetDiscString(kDisc, "Title", "As stored");
    access.SetInt("General", "SkipTime", 9);
  }
  void TearDown() override {
    FullDisk::Clear();
    ReadOnlyFile::Clear();
    PlayerProcessTest::TearDown();
  }
  std::string StoredTitle(const std::string& path) {
    CatalogueAccess access;
    if (!access.Open(path, kOpenSilent)) return "(cannot open)";
    return access.GetDiscString(kDisc, "Title", "(none)");
  }
};

TEST_F(ReadOnlyCatalogue, AtStartItSaysWhyAndNoPlaysOnReadOnlyKeepingChangesInMemory) {
  MessageCapture messages(MessageAnswer::kNo);
  {
    ReadOnlyFile read_only("discs.rkc");
    CatalogueAccess access;
    ASSERT_TRUE(access.Open(catalogue_, kOpenBrowseOnFailure));
    EXPECT_TRUE(access.read_only());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].buttons, MessageButtons::kYesNo);
    EXPECT_EQ(messages.messages[0].text,
              "Tunebay cannot save to its catalogue:\n" + catalogue_ +
                  "\nThe file or its folder is read-only, or you may not change it.\n\n"
                  "Would you like to browse for another catalogue?\n"
                  "With No, Tunebay plays on with this one read-only: what you change is kept until "
                  "Tunebay ends, but not saved.");
    // What the file holds is read; an edit is read back as made.
    EXPECT_EQ(access.GetInt("General", "SkipTime", 0), 9);
    EXPECT_EQ(access.GetDiscString(kDisc, "Title", ""), "As stored");
    access.SetDiscString(kDisc, "Title", "Edited");
    access.SetInt("General", "SkipTime", 4);
    access.WriteBack();
    EXPECT_EQ(access.unsaved_records(), 2);
    EXPECT_EQ(access.GetDiscString(kDisc, "Title", ""), "Edited");
    EXPECT_EQ(access.GetInt("General", "SkipTime", 0), 4);
    // More discs than a write-back holds: all stay in memory, none is fatal.
    for (uint32_t id = 1; id <= 6; ++id) access.SetDiscInt(id, "Status", 1);
    EXPECT_FALSE(access.fatal_shown());
    EXPECT_EQ(access.GetDiscInt(6, "Status", 0), 1);
    access.Close();
  }
  EXPECT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(StoredTitle(catalogue_), "As stored");
}

TEST_F(ReadOnlyCatalogue, AtStartYesBrowsesForAnotherAndOneThatFailsLeavesThisOneReadOnly) {
  const std::string other = folder_.File("other.rkc");
  {
    CatalogueAccess maker;
    ASSERT_TRUE(maker.Open(other, kOpenCreateIfMissing));
  }
  struct Case {
    std::string chosen;
    bool read_only;
    std::string path;
  };
  for (const Case& c : {Case{folder_.File("missing/none.rkc"), true, catalogue_}, Case{other, false, other}}) {
    SCOPED_TRACE(c.chosen);
    BrowseHandler previous = SetBrowseHandler([&](const std::string&) { return c.chosen; });
    ScriptedAnswers answers({{MessageAnswer::kYes}});
    ReadOnlyFile read_only("discs.rkc");
    CatalogueAccess access;
    ASSERT_TRUE(access.Open(catalogue_, kOpenBrowseOnFailure));
    SetBrowseHandler(previous);
    EXPECT_EQ(access.read_only(), c.read_only);
    EXPECT_EQ(access.path(), c.path);
    if (c.read_only) {
      ASSERT_EQ(answers.texts.size(), 2u);
      EXPECT_EQ(answers.texts[1].rfind("Could not open the catalogue:\n" + c.chosen, 0), 0u) << answers.texts[1];
      EXPECT_NE(answers.texts[1].find("Tunebay plays on with\n" + catalogue_ + "\nread-only."), std::string::npos);
      EXPECT_EQ(access.GetDiscString(kDisc, "Title", ""), "As stored");
    } else {
      EXPECT_EQ(answers.texts.size(), 1u);
      EXPECT_EQ(DefaultCataloguePath(), other);
    }
  }
}

TEST_F(ReadOnlyCatalogue, AFailedWriteBackKeepsTheEditAndSavesItAgainOnceTheDiskTakesIt) {
  CatalogueAccess access;
  ASSERT_TRUE(access.Open(catalogue_, 0));
  access.SetDiscString(kDisc, "Title", "Edited");
  FullDisk full("discs.rkc");
  // Asked twice while the disk is full; room is made before the second Yes.
  ScriptedAnswers answers({{MessageAnswer::kYes}, {MessageAnswer::kYes, [] { FullDisk::Clear(); }}});
  EXPECT_NO_THROW(access.WriteBack());
  ASSERT_EQ(answers.texts.size(), 2u);
  const std::string asked = "Could not save to the catalogue:\n" + catalogue_ +
                            " [Record 0a0b0c0d]\nThe disk is full.\n\n"
                            "Your changes are kept while Tunebay runs. Would you like to try saving them again?";
  EXPECT_EQ(answers.texts[0], asked);
  EXPECT_EQ(answers.texts[1], asked);
  EXPECT_FALSE(access.read_only());
  EXPECT_EQ(access.unsaved_records(), 0);
  EXPECT_EQ(StoredTitle(catalogue_), "Edited");
}

TEST_F(ReadOnlyCatalogue, AFailedWriteBackCanBeSavedAsAnotherCatalogueThatIsUsedFromThen) {
  CatalogueAccess access;
  ASSERT_TRUE(access.Open(catalogue_, 0));
  access.SetDiscString(kDisc, "Title", "Edited");
  const std::string elsewhere = folder_.File("elsewhere.rkc");
  BrowseHandler previous = SetBrowseHandler([&](const std::string& start) {
    EXPECT_EQ(start, catalogue_);
    return elsewhere;
  });
  FullDisk full("discs.rkc");
  ScriptedAnswers answers({{MessageAnswer::kNo}, {MessageAnswer::kYes}});
  EXPECT_NO_THROW(access.WriteBack());
  SetBrowseHandler(previous);
  ASSERT_EQ(answers.texts.size(), 3u);
  EXPECT_EQ(answers.texts[1].rfind("Would you like to save the catalogue with your changes as another file?", 0), 0u);
  EXPECT_EQ(answers.texts[2], "Your changes were saved in the catalogue:\n" + elsewhere +
                                  "\n\nTunebay uses this catalogue from now on.");
  EXPECT_EQ(access.path(), elsewhere);
  EXPECT_FALSE(access.read_only());
  EXPECT_EQ(DefaultCataloguePath(), elsewhere);
  access.Close();
  FullDisk::Clear();
  // The whole catalogue went with the edit; the first file is as it was.
  EXPECT_EQ(StoredTitle(elsewhere), "Edited");
  CatalogueAccess copy;
  ASSERT_TRUE(copy.Open(elsewhere, kOpenSilent));
  EXPECT_EQ(copy.GetInt("General", "SkipTime", 0), 9);
  copy.Close();
  EXPECT_EQ(StoredTitle(catalogue_), "As stored");
}

TEST_F(ReadOnlyCatalogue, NoAndNoPlaysOnReadOnlyWithTheEditInMemory) {
  CatalogueAccess access;
  ASSERT_TRUE(access.Open(catalogue_, 0));
  access.SetDiscString(kDisc, "Title", "Edited");
  FullDisk full("discs.rkc");
  MessageCapture messages(MessageAnswer::kNo);
  EXPECT_NO_THROW(access.WriteBack());
  EXPECT_EQ(messages.messages.size(), 2u);
  EXPECT_TRUE(access.read_only());
  EXPECT_EQ(access.GetDiscString(kDisc, "Title", ""), "Edited");
  // Later write-backs ask nothing more and keep the edit.
  access.SetDiscInt(kDisc, "Status", 2);
  access.WriteBack();
  EXPECT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(access.GetDiscString(kDisc, "Title", ""), "Edited");
  EXPECT_EQ(access.GetDiscInt(kDisc, "Status", 0), 2);
  EXPECT_FALSE(access.fatal_shown());
}

// A real player, the shim preloaded: it starts, says why, and plays on.
TEST_F(ReadOnlyCatalogue, APlayerWithAReadOnlyCatalogueSaysWhyAndPlaysOn) {
  // A sanitized player takes the shim ahead of its runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_before = asan ? asan : "";
  setenv("ASAN_OPTIONS", (asan_before + ":verify_asan_link_order=0").c_str(), 1);
  setenv("LD_PRELOAD", IO_FAULT_SHIM_PATH, 1);
  Spawned* player = nullptr;
  {
    ReadOnlyFile read_only("discs.rkc");
    player = &StartPlayer({image_});
  }
  unsetenv("LD_PRELOAD");
  if (asan) setenv("ASAN_OPTIONS", asan_before.c_str(), 1);
  else unsetenv("ASAN_OPTIONS");
  int32_t state = -100;
  ASSERT_TRUE(Query(&state)) << Log(*player);
  EXPECT_TRUE(WaitForState(1)) << Log(*player);  // idle with the disc
  const std::string log = Log(*player);
  EXPECT_NE(log.find("Tunebay cannot save to its catalogue:\n" + catalogue_ +
                     "\nThe file or its folder is read-only, or you may not change it."),
            std::string::npos)
      << log;
  Remote(3);  // eject: the disc's position is kept in memory, nothing asked
  EXPECT_TRUE(WaitForState(0)) << Log(*player);
  EXPECT_EQ(Log(*player).find("Could not save"), std::string::npos) << Log(*player);
  EXPECT_GT(player->pid, 0);
  EXPECT_EQ(StoredTitle(catalogue_), "As stored");
}

}  // namespace
}  // namespace tunebay::testing
