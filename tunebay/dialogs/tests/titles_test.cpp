// The Titles page and the play list editor on real widgets over the engine:
// what they show for the disc in the drive, what they write to its record,
// and that the tray's text follows.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tunebay/dialogs/options/play_prefs_page.h"
#include "tunebay/dialogs/options_sheet.h"
#include "tunebay/dialogs/tests/dialog_fixture.h"
#include "tunebay/dialogs/titles/play_list_dialog.h"
#include "tunebay/dialogs/titles/titles_page.h"
#include "tunebay/tray/tip_format.h"
#include "tunelib/cddb/testserver/test_processes.h"
#include "ui_play_list_dialog.h"
#include "ui_play_prefs_page.h"
#include "ui_titles_page.h"

namespace tunebay::testing {
namespace {

using dialogs::CPlayListDialog;
using dialogs::CTitlesPage;
using vantrel::cddb::testing::TestServer;

class TitlesTest : public DialogFixture {
 protected:
  CTitlesPage* MakePage() {
    page_ = std::make_unique<CTitlesPage>(Context(), dialogs::CopyDisc(*engine_));
    return page_.get();
  }
  // Disc 06000402 has two matches on the test server: misc (Vantrel
  // Ensemble) and rock (Hafenkapelle).
  void StartOnTwoMatches(const TestServer& server) {
    WriteDisc("track silence 2\ntrack silence 2\n");
    store_->SetSetting("Internet\\Protocol", 0);
    store_->SetSetting("Internet\\CDDBSite", "127.0.0.1");
    store_->SetSetting("Internet\\CDDBPort", server.nativePort());
    StartEngine();
  }
  std::unique_ptr<CTitlesPage> page_;
};

TEST_F(TitlesTest, OpensWithTheDiscsTitlesAndLengths) {
  StartWithDisc("track silence 200\ntrack data 30\ntrack silence 65\n");
  access_->SetDiscString(DiscId(), "Track1", "Intro");
  access_->SetDiscString(DiscId(), "Category", "polka");  // not one of the eleven
  engine_->ReloadTitles();
  auto* ui = MakePage()->ui();
  ASSERT_EQ(ui->trackList->count(), 3);
  EXPECT_EQ(ui->trackList->item(0)->text(), "1. Intro  [3:20]");
  EXPECT_EQ(ui->trackList->item(1)->text(), "2. Track 02  [not playable]");
  EXPECT_EQ(ui->trackList->currentRow(), 0);
  EXPECT_EQ(ui->trackTitle->text(), "Intro");
  EXPECT_EQ(ui->trackTitle->selectedText(), "Intro");
  EXPECT_EQ(ui->category->currentIndex(), -1);
  EXPECT_EQ(ui->category->count(), 11);

  page_->Apply();  // untouched: the record keeps its category
  EXPECT_EQ(access_->GetDiscString(DiscId(), "Category", "x"), "polka");
}

TEST_F(TitlesTest, SetWalksTheTracksAndApplyWritesTheRecordAndTheTrayFollows) {
  StartWithDisc();
  auto* page = MakePage();
  auto* ui = page->ui();
  ui->artist->setEditText("Nobody & Co");
  ui->discTitle->setText("Rock & Roll #1?");
  ui->category->setCurrentIndex(9);  // rock
  for (const char* title : {"One", "Two", "Three"}) {
    ui->trackTitle->setText(title);
    ui->set->click();
  }
  EXPECT_EQ(ui->trackList->currentRow(), 0);  // after the last, the first
  EXPECT_EQ(ui->trackList->item(2)->text(), "3. Three  [1:30]");
  EXPECT_TRUE(page->IsModified());
  page->Apply();

  const uint32_t id = DiscId();
  EXPECT_EQ(access_->GetDiscString(id, "Artist", ""), "Nobody & Co");
  EXPECT_EQ(access_->GetDiscString(id, "Title", ""), "Rock & Roll #1?");
  EXPECT_EQ(access_->GetDiscString(id, "Category", ""), "rock");
  EXPECT_EQ(access_->GetDiscInt(id, "TrackCount", 0), 3);
  EXPECT_EQ(access_->GetDiscString(id, "Track2", ""), "Two");
  EXPECT_EQ(access_->GetDiscInt(id, "Time3", 0), 90 * 75);
  EXPECT_EQ(access_->GetDiscInt(id, "Update", 0), 1);
  EXPECT_EQ(Messages(), std::vector<uint32_t>{dialogs::kMsgReloadTitles});
  // The engine reloaded the titles: the idle tooltip shows them.
  EXPECT_EQ(engine_->disc().title, "Rock & Roll #1?");
  EXPECT_EQ(tray::FormatTip("%a / %D", tray::TipSourceOf(*engine_)), "Nobody & Co / Rock & Roll #1?");
}

TEST_F(TitlesTest, AVeryLongTitleIsStoredWholeAndCutWhereThePlayerShowsIt) {
  StartWithDisc();
  auto* ui = MakePage()->ui();
  const std::string long_title(4000, 'x');
  ui->discTitle->setText(QString::fromStdString(long_title));
  page_->Apply();
  EXPECT_EQ(access_->GetDiscString(DiscId(), "Title", ""), long_title);
  EXPECT_EQ(engine_->disc().title.size(), static_cast<size_t>(kTextCapacity));
}

TEST_F(TitlesTest, AcquireRefillsThePageAndCancelStoresNothing) {
  StartWithDisc();
  engine_->setFetchFunction([](vantrel::cddb::LookupContext* context) {
    context->disc.artist = "Fetched Artist";
    context->disc.title = "Fetched Title";
    context->disc.category = "jazz";
    context->disc.trackTitles = {"A", "B", "C"};
    return S_OK;
  });
  auto* page = MakePage();
  page->Acquire();
  EXPECT_EQ(page->ui()->artist->currentText(), "Fetched Artist");
  EXPECT_EQ(page->ui()->category->currentText(), "jazz");
  EXPECT_EQ(page->ui()->trackList->item(1)->text(), "2. B  [2:30]");
  EXPECT_EQ(messages_.Texts().back(), "CD track titles were successfully updated.");
  page->OnCancel();
  page_.reset();
  EXPECT_EQ(access_->GetDiscString(DiscId(), "Artist", "none"), "none");
  EXPECT_EQ(access_->GetDiscInt(DiscId(), "Update", 0), 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(TitlesTest, SeveralMatchesAreOfferedInTheConnectionWindowAndChooseMatchOffersThemAgain) {
  TestServer server;
  ASSERT_TRUE(server.ok());
  StartOnTwoMatches(server);
  RecordingPresenter presenter;
  presenter.pick = 1;
  engine_->setLookupPresenter(&presenter);
  auto* page = MakePage();
  EXPECT_TRUE(page->ui()->chooseMatch->isEnabled());

  page->ui()->acquire->click();
  ASSERT_EQ(presenter.captions.size(), 1u) << server.Log();
  ASSERT_EQ(presenter.offers.size(), 1u);
  EXPECT_EQ(presenter.offers[0].size(), 2u);
  EXPECT_EQ(page->ui()->artist->currentText(), "Hafenkapelle");
  // Acquired again: the choice holds.
  page->ui()->acquire->click();
  EXPECT_EQ(presenter.offers.size(), 1u);
  EXPECT_EQ(page->ui()->artist->currentText(), "Hafenkapelle");

  presenter.pick = 0;
  page->ui()->chooseMatch->click();
  EXPECT_EQ(presenter.offers.size(), 2u);
  EXPECT_EQ(presenter.captions.size(), 3u);
  EXPECT_EQ(page->ui()->artist->currentText(), "Vantrel Ensemble");
  page->Apply();
  EXPECT_EQ(access_->GetDiscString(DiscId(), "CDDBMatch", ""), "misc 06000402");
  EXPECT_EQ(access_->GetDiscString(DiscId(), "Artist", ""), "Vantrel Ensemble");
}

TEST_F(TitlesTest, ACancelledChoiceLeavesThePageAsItWas) {
  TestServer server;
  ASSERT_TRUE(server.ok());
  StartOnTwoMatches(server);
  RecordingPresenter presenter;
  presenter.pick = -1;
  engine_->setLookupPresenter(&presenter);
  auto* page = MakePage();
  const QString before = page->ui()->artist->currentText();
  page->ui()->chooseMatch->click();
  EXPECT_EQ(presenter.offers.size(), 1u);
  EXPECT_EQ(page->ui()->artist->currentText(), before);
  page->Apply();
  EXPECT_EQ(access_->GetDiscString(DiscId(), "CDDBMatch", "none"), "none");
}

TEST_F(TitlesTest, TheSheetOpensInTheTrackTitleWhereEnterSetsItAndEnterElsewhereConfirms) {
  StartWithDisc();
  dialogs::COptionsSheet sheet(Context());
  auto* ui = sheet.FindPage<CTitlesPage>()->ui();
  bool ran = false;
  WhenModal([&] {
    ran = true;
    EXPECT_EQ(sheet.focusWidget(), ui->trackTitle);
    QTest::keyClicks(ui->trackTitle, "Opening");  // replaces the selected title
    QTest::keyClick(ui->trackTitle, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(ui->trackList->item(0)->text(), "1. Opening  [3:20]");
    EXPECT_EQ(ui->trackList->currentRow(), 1);
    EXPECT_EQ(ui->trackTitle->selectedText(), "Track 02");
    // The edit had the focus; Enter in another field is the sheet's OK.
    ui->discTitle->setFocus();
    ui->discTitle->clear();
    QTest::keyClicks(ui->discTitle, "Live");
    QTest::keyClick(ui->discTitle, Qt::Key_Return);
  });
  EXPECT_EQ(sheet.exec(), QDialog::Accepted);
  EXPECT_TRUE(ran);
  EXPECT_EQ(access_->GetDiscString(DiscId(), "Track1", ""), "Opening");
  EXPECT_EQ(access_->GetDiscString(DiscId(), "Track2", "none"), "Track 02");
  EXPECT_EQ(access_->GetDiscString(DiscId(), "Title", ""), "Live");
}

// ---- play list editor ----

dialogs::DiscCopy FourTracks() {
  dialogs::DiscCopy disc;
  disc.track_titles = {"One", "Data", "Three", "Four"};
  disc.lengths = {4500 * 30, -1, 4500 * 20, 4500 * 15};
  return disc;
}

void Select(QListWidget* list, std::initializer_list<int> rows) {
  list->clearSelection();
  for (int row : rows) list->item(row)->setSelected(true);
}

TEST(PlayListDialogTest, EditsTheListAndShowsItsTotal) {
  CPlayListDialog dialog(FourTracks(), {2, 0});
  auto* ui = dialog.ui();
  ASSERT_EQ(ui->playable->count(), 3);  // no data track
  EXPECT_EQ(ui->playable->item(1)->text(), "Three  [20:00]");
  EXPECT_EQ(ui->total->text(), "Total:  50:00");

  struct Step {
    std::function<void()> act;
    std::vector<int> list;
    const char* total;
  };
  const std::vector<Step> steps = {
      {[&] { Select(ui->playable, {0}); dialog.Add(); dialog.Add(); dialog.Add(); }, {2, 0, 0, 0, 0}, "Total:  2:20:00"},
      {[&] { Select(ui->playList, {1, 2, 3}); dialog.Remove(); }, {2, 0}, "Total:  50:00"},
      {[&] { Select(ui->playable, {2, 1}); dialog.Add(); }, {2, 0, 2, 3}, "Total:  1:25:00"},
      {[&] { Select(ui->playList, {0}); dialog.Move(-1); dialog.Move(1); }, {0, 2, 2, 3}, "Total:  1:25:00"},
      {[&] { Select(ui->playList, {3}); dialog.Move(1); }, {0, 2, 2, 3}, "Total:  1:25:00"},
      {[&] { dialog.Reset(); }, {0, 2, 3}, "Total:  1:05:00"},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    steps[i].act();
    EXPECT_EQ(dialog.result(), steps[i].list) << "step " << i;
    EXPECT_EQ(ui->total->text(), steps[i].total) << "step " << i;
  }
}

TEST(PlayListDialogTest, ButtonsFollowTheSelectionAndAnEmptyListCannotBeConfirmed) {
  CPlayListDialog dialog(FourTracks(), {0, 2});
  auto* ui = dialog.ui();
  EXPECT_FALSE(ui->add->isEnabled());
  Select(ui->playList, {0});
  EXPECT_FALSE(ui->moveUp->isEnabled());
  EXPECT_TRUE(ui->moveDown->isEnabled());
  Select(ui->playList, {0, 1});
  EXPECT_FALSE(ui->moveDown->isEnabled());
  EXPECT_TRUE(ui->remove->isEnabled());
  EXPECT_TRUE(ui->ok->isEnabled());
  dialog.Remove();
  EXPECT_FALSE(ui->ok->isEnabled());
}

TEST_F(TitlesTest, TheEditorRefusesAnEntryPastWhatTheRecordCanHoldAndSaysSo) {
  StartWithDisc();
  const uint32_t id = DiscId();
  // The longest list the record stores and gives back whole.
  int longest = 0;
  for (int n = 1; n <= 2048; ++n) {
    std::vector<int> list(n, 1), back(n + 1);
    if (FAILED(access_->SetDiscIntList(id, "PlayList", n, list.data())) ||
        access_->GetDiscIntList(id, "PlayList", n + 1, back.data()) != n || back != [&] {
          list.push_back(0);
          return list;
        }()) {
      break;
    }
    longest = n;
  }
  ASSERT_GT(longest, 99);

  CPlayListDialog dialog(dialogs::CopyDisc(*engine_), std::vector<int>(longest - 1, 0));
  auto* ui = dialog.ui();
  Select(ui->playable, {1, 2});
  dialog.Add();  // the first fits, the second not
  ASSERT_EQ(dialog.result().size(), static_cast<size_t>(longest));
  EXPECT_EQ(dialog.result().back(), 1);
  ASSERT_EQ(messages_.Texts().size(), 1u);
  EXPECT_NE(messages_.Texts()[0].find("at most " + std::to_string(longest) + " entries"), std::string::npos)
      << messages_.Texts()[0];
  dialog.Add();
  EXPECT_EQ(dialog.result().size(), static_cast<size_t>(longest));
  EXPECT_EQ(messages_.Texts().size(), 2u);

  // What the editor let through is stored.
  dialogs::CPlayPrefsPage page(Context());
  page.TakePlayList(dialog.result());
  page.Apply();
  std::vector<int> stored(longest + 1);
  EXPECT_EQ(access_->GetDiscIntList(id, "PlayList", longest + 1, stored.data()), longest);
  EXPECT_EQ(messages_.Texts().size(), 2u);
}

TEST_F(TitlesTest, PlayPreferencesTakeTheEditedListAndKeepTheOldOneWhenItCannotBeStored) {
  StartWithDisc();
  const uint32_t id = DiscId();
  int previous[] = {2, 1};
  ASSERT_EQ(access_->SetDiscIntList(id, "PlayList", 2, previous), S_OK);
  // The same track three times is three runs of one track.
  {
    dialogs::CPlayPrefsPage page(Context());
    page.TakePlayList({1, 1, 1});
    EXPECT_TRUE(page.playListChanged());
    page.Apply();
  }
  int stored[8] = {};
  ASSERT_EQ(access_->GetDiscIntList(id, "PlayList", 8, stored), 3);
  EXPECT_EQ(std::vector<int>(stored, stored + 3), (std::vector<int>{1, 1, 1}));

  dialogs::CPlayPrefsPage page(Context());
  page.TakePlayList(std::vector<int>(600, 0));  // 512 kept, more than the encoding holds
  EXPECT_EQ(page.playList().size(), 512u);
  page.Apply();
  EXPECT_EQ(access_->GetDiscIntList(id, "PlayList", 8, stored), 3);
  EXPECT_NE(messages_.Texts().back().find("previous play list"), std::string::npos);
}

}  // namespace
}  // namespace tunebay::testing
