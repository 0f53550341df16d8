// Web and lyrics search: the escaping as a table, and the commands on the
// engine with a stand-in browser opener on PATH that records the exact
// address it was given.
#include <QLineEdit>
#include <QPushButton>

#include "tunebay/dialogs/search/search_address.h"
#include "tunebay/dialogs/search/search_commands.h"
#include "tunebay/dialogs/tests/dialog_fixture.h"
#include "tunebay/tray/command_table.h"
#include "tunelib/kit/tests/stand_in_desktop.h"
#include "ui_lyrics_search_dialog.h"
#include "ui_web_search_dialog.h"

namespace tunebay::testing {
namespace {

using dialogs::EscapeSearchText;

TEST(SearchEscape, EveryCharacterOutsideTheSafeSetIsPercentEncoded) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"   ", ""},
      {"  Rock & Roll  ", "Rock+%26+Roll"},
      {"a.b-c", "a.b-c"},
      {"a/b", "a%2Fb"},
      {"a\tb", "a+b"},
      {"a  \t b", "a+b"},
      {"What? #1 + 50%", "What%3F+%231+%2B+50%25"},
      {"Motörhead", "Mot%C3%B6rhead"},
      {"a=b;c\"d'", "a%3Db%3Bc%22d%27"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeSearchText(text), escaped) << text;
  // A very long title stays one escaped text.
  EXPECT_EQ(EscapeSearchText(std::string(4000, '&')).size(), 12000u);
}

TEST(SearchEscape, AddressesFollowTheEngineTable) {
  EXPECT_EQ(dialogs::WebSearchAddress(0, "a b"),
            "http://www.altavista.com/cgi-bin/query?pg=q&kl=XX&q=a+b&search=Search");
  EXPECT_EQ(dialogs::WebSearchAddress(1, "x&y"), "http://search.yahoo.com/bin/search?p=x%26y");
  EXPECT_EQ(dialogs::WebSearchAddress(8, "x"), "");
  EXPECT_EQ(dialogs::WebSearchAddress(-1, "x"), "");
  EXPECT_EQ(dialogs::LyricsSearchAddress("AC/DC", "", ""),
            "http://lyrics.vantrel.example/search/checknormal.asp?bands=AC%2FDC&label=&song=&match=like");
}

class SearchCommandTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    record_ = desktop_.Path("opened");
    desktop_.Recorder("xdg-open", record_, 0);
    store_->SetSetting("General\\AutoStart", 0);
    StartWithDisc();
    access_->SetDiscString(DiscId(), "Artist", "Simon & Garfunkel");
    access_->SetDiscString(DiscId(), "Title", "Bridge #2? Ça va");
    access_->SetDiscString(DiscId(), "Track2", "50% off");
    engine_->ReloadTitles();
  }
  // The address the opener got for one command.
  QString Opened(int command, bool expect_open = true) {
    QFile::remove(record_);
    dialogs::RunSearchCommand(Context(), command);
    const QStringList args = StandInDesktop::Recorded(record_, expect_open);
    return args.isEmpty() ? QString() : args.last();
  }

  StandInDesktop desktop_;
  QString record_;
};

TEST_F(SearchCommandTest, CommandsSearchForExactlyTheCurrentTitles) {
  store_->SetSetting("Internet\\SearchEngine", 1);
  engine_->PlayTrack(2);
  PlayFor(10);
  engine_->Poll();
  ASSERT_EQ(engine_->state(), kStatePlaying);
  const std::pair<int, const char*> cases[] = {
      {tray::kCmdWebArtist, "http://search.yahoo.com/bin/search?p=Simon+%26+Garfunkel"},
      {tray::kCmdWebDisc, "http://search.yahoo.com/bin/search?p=Bridge+%232%3F+%C3%87a+va"},
      {tray::kCmdWebTrack, "http://search.yahoo.com/bin/search?p=50%25+off"},
      {tray::kCmdLyricsTrack,
       "http://lyrics.vantrel.example/search/checknormal.asp?bands=Simon+%26+Garfunkel&label=&song=50%25+off&match=like"},
      {tray::kCmdLyricsDisc,
       "http://lyrics.vantrel.example/search/checknormal.asp?bands=Simon+%26+Garfunkel&label=Bridge+%232%3F+%C3%87a+va"
       "&song=&match=like"},
      {tray::kCmdLyricsArtist,
       "http://lyrics.vantrel.example/search/checknormal.asp?bands=Simon+%26+Garfunkel&label=&song=&match=like"},
  };
  for (const auto& [command, address] : cases) EXPECT_EQ(Opened(command).toStdString(), address) << command;
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(SearchCommandTest, TrackSearchesNeedPlayingOrPausedAndABadEngineShowsTheBrowserMessage) {
  ASSERT_EQ(engine_->state(), kStateIdle);
  // Nothing is started at all, so there is nothing to wait for.
  EXPECT_TRUE(Opened(tray::kCmdWebTrack, false).isEmpty());
  EXPECT_TRUE(Opened(tray::kCmdLyricsTrack, false).isEmpty());
  store_->SetSetting("Internet\\SearchEngine", 9);
  access_->WriteBack();
  dialogs::RunSearchCommand(Context(), tray::kCmdWebDisc);
  EXPECT_EQ(messages_.Ids(), std::vector<int>{dialogs::kMsgBrowserFailed});
}

TEST_F(SearchCommandTest, SearchDialogsAreTheOpenDialogAndSearchForWhatWasTyped) {
  WhenModal([this] {
    auto* dialog = qobject_cast<dialogs::CWebSearchDialog*>(engine_->openDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->ui()->text->text().isEmpty());
    dialog->ui()->text->setText("c++ & qt");
    dialog->ui()->search->click();
  });
  EXPECT_EQ(Opened(tray::kCmdWebMore).toStdString(),
            "http://www.altavista.com/cgi-bin/query?pg=q&kl=XX&q=c%2B%2B+%26+qt&search=Search");
  EXPECT_EQ(engine_->openDialog(), nullptr);

  WhenModal([this] {
    auto* dialog = qobject_cast<dialogs::CLyricsSearchDialog*>(engine_->openDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->ui()->artist->text(), "Simon & Garfunkel");
    EXPECT_EQ(dialog->ui()->album->text(), "Bridge #2? Ça va");
    dialog->ui()->album->clear();
    dialog->ui()->song->setText("The Boxer");
    dialog->ui()->search->click();
  });
  EXPECT_EQ(Opened(tray::kCmdLyricsMore).toStdString(),
            "http://lyrics.vantrel.example/search/checknormal.asp?bands=Simon+%26+Garfunkel&label=&song=The+Boxer"
            "&match=like");
}

}  // namespace
}  // namespace tunebay::testing
