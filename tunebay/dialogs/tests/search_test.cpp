// Web and lyrics search: the escaping as a table, and the commands on the
// engine with a stand-in browser opener on PATH that records the exact
// address it was given.
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>

#include <iterator>

#include "tunebay/dialogs/search/search_address.h"
#include "tunebay/dialogs/search/search_commands.h"
#include "tunebay/dialogs/tests/dialog_fixture.h"
#include "tunebay/search_services.h"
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

// Each engine's address against the form its service documents: scheme,
// host, path and the query item that carries the text.
TEST(SearchServices, EveryEngineTakesTheTextWhereItsServiceDocumentsIt) {
  struct Documented {
    const char* id;
    const char* host;
    const char* path;
    const char* item;
  };
  const Documented documented[] = {
      {"duckduckgo", "duckduckgo.com", "/", "q"},
      {"musicbrainz", "musicbrainz.org", "/ws/2/release/", "query"},
  };
  ASSERT_EQ(BuiltInSearchServices().size(), std::size(documented));
  const std::string text = "Rock & Roll #1? 50% +";
  for (size_t i = 0; i < std::size(documented); ++i) {
    const SearchService& service = BuiltInSearchServices()[i];
    EXPECT_EQ(service.id, documented[i].id);
    EXPECT_EQ(CheckSearchAddress(service.address), AddressCheck::kUsable) << service.id;
    const QUrl url(QString::fromStdString(dialogs::WebSearchAddress(service, text)), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << service.id;
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), documented[i].host);
    EXPECT_EQ(url.path(), documented[i].path);
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems().size(), 1) << service.id;
    // A form's "+" is a space; the text's own "+" arrives as %2B.
    const QString searched = query.queryItemValue(documented[i].item, QUrl::PrettyDecoded).replace('+', ' ');
    EXPECT_EQ(QUrl::fromPercentEncoding(searched.toUtf8()).toStdString(), text) << service.id;
  }
  EXPECT_EQ(BuiltInSearchServices().front().id, "duckduckgo") << "the default";
}

TEST(SearchServices, IndexesOfTheOldTableMapToTheNearestEngine) {
  const std::pair<int, const char*> cases[] = {
      {0, "duckduckgo"}, {1, "duckduckgo"},  {2, "duckduckgo"}, {3, "duckduckgo"},
      {4, "duckduckgo"}, {5, "musicbrainz"}, {6, "duckduckgo"}, {7, "duckduckgo"},
      {8, "duckduckgo"}, {-3, "duckduckgo"}, {1000, "duckduckgo"},
  };
  for (const auto& [index, id] : cases) EXPECT_EQ(EngineForOldIndex(index), id) << index;
}

TEST(SearchServices, AUserDefinedAddressIsCheckedBeforeUse) {
  const std::pair<const char*, AddressCheck> cases[] = {
      {"https://search.example/find?q=%s", AddressCheck::kUsable},
      {"HTTP://search.example/%s", AddressCheck::kUsable},
      {"https://search.example/find?q=%s&lang=en", AddressCheck::kUsable},
      {"https://search.example/find?q=", AddressCheck::kNoPlaceholder},
      {"https://search.example/?a=%s&b=%s", AddressCheck::kNoPlaceholder},
      {"ftp://search.example/%s", AddressCheck::kNotWeb},
      {"file:///etc/%s", AddressCheck::kNotWeb},
      {"javascript:alert(%s)", AddressCheck::kNotWeb},
      {"search.example/?q=%s", AddressCheck::kNotWeb},
      {"https:///?q=%s", AddressCheck::kNotWeb},
      {"", AddressCheck::kNotWeb},
      {"https://search.example/?q=%s;rm -rf ~", AddressCheck::kUnsafeCharacter},
      {"https://search.example/?q=%s&x=$(id)", AddressCheck::kUnsafeCharacter},
      {"https://search.example/?q=%s|sh", AddressCheck::kUnsafeCharacter},
      {"https://search.example/?q='%s'", AddressCheck::kUnsafeCharacter},
      {"https://search.example/?q=`%s`", AddressCheck::kUnsafeCharacter},
  };
  for (const auto& [address, check] : cases) {
    EXPECT_EQ(CheckSearchAddress(address), check) << address;
    EXPECT_EQ(AddressCheckMessage(check).empty(), check == AddressCheck::kUsable) << address;
  }
}

TEST(SearchServices, LyricsAreLookedUpByArtistAndTitleOrSearchedOnTheWeb) {
  const SearchService& web = BuiltInSearchServices().front();
  EXPECT_EQ(dialogs::LyricsSearchAddress(kLyricsByLrclib, web, "AC/DC", "", "T.N.T."),
            "https://lrclib.net/api/get?artist_name=AC%2FDC&track_name=T.N.T.");
  EXPECT_EQ(dialogs::LyricsSearchAddress(kLyricsByLrclib, web, "AC/DC", "High Voltage", "T.N.T."),
            "https://lrclib.net/api/get?artist_name=AC%2FDC&track_name=T.N.T.&album_name=High+Voltage");
  // The library answers only by artist and title: without a title, and by
  // choice, the Web engine searches.
  EXPECT_EQ(dialogs::LyricsSearchAddress(kLyricsByLrclib, web, "AC/DC", "High Voltage", ""),
            "https://duckduckgo.com/?q=AC%2FDC+High+Voltage+lyrics");
  EXPECT_EQ(dialogs::LyricsSearchAddress(kLyricsByWebSearch, web, "AC/DC", "", "T.N.T."),
            "https://duckduckgo.com/?q=AC%2FDC+T.N.T.+lyrics");
  EXPECT_EQ(dialogs::LyricsSearchAddress(kLyricsByWebSearch, web, " ", "", ""), "https://duckduckgo.com/?q=lyrics");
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
  engine_->PlayTrack(2);
  PlayFor(10);
  engine_->Poll();
  ASSERT_EQ(engine_->state(), kStatePlaying);
  const std::pair<int, const char*> cases[] = {
      {tray::kCmdWebArtist, "https://duckduckgo.com/?q=Simon+%26+Garfunkel"},
      {tray::kCmdWebDisc, "https://duckduckgo.com/?q=Bridge+%232%3F+%C3%87a+va"},
      {tray::kCmdWebTrack, "https://duckduckgo.com/?q=50%25+off"},
      {tray::kCmdLyricsTrack, "https://duckduckgo.com/?q=Simon+%26+Garfunkel+50%25+off+lyrics"},
      {tray::kCmdLyricsDisc, "https://duckduckgo.com/?q=Simon+%26+Garfunkel+Bridge+%232%3F+%C3%87a+va+lyrics"},
      {tray::kCmdLyricsArtist, "https://duckduckgo.com/?q=Simon+%26+Garfunkel+lyrics"},
  };
  for (const auto& [command, address] : cases) EXPECT_EQ(Opened(command).toStdString(), address) << command;

  access_->SetString(kInternetSection, kLyricsServiceKey, kLyricsByLrclib);
  EXPECT_EQ(Opened(tray::kCmdLyricsTrack).toStdString(),
            "https://lrclib.net/api/get?artist_name=Simon+%26+Garfunkel&track_name=50%25+off");
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(SearchCommandTest, TrackSearchesNeedPlayingOrPaused) {
  ASSERT_EQ(engine_->state(), kStateIdle);
  // Nothing is started at all, so there is nothing to wait for.
  EXPECT_TRUE(Opened(tray::kCmdWebTrack, false).isEmpty());
  EXPECT_TRUE(Opened(tray::kCmdLyricsTrack, false).isEmpty());
}

// What another program or an older version left in the settings: every
// search still opens a real page, the nearest one or the default.
TEST_F(SearchCommandTest, StoredEnginesOpenTheEngineInForce) {
  struct Case {
    int old_index;  // -1: none stored
    std::vector<std::pair<const char*, const char*>> settings;
    const char* opened;
  };
  const Case cases[] = {
      {0, {}, "https://duckduckgo.com/?q=Simon+%26+Garfunkel"},
      {5, {}, "https://musicbrainz.org/ws/2/release/?query=Simon+%26+Garfunkel"},
      {9, {}, "https://duckduckgo.com/?q=Simon+%26+Garfunkel"},
      {5, {{"WebSearch", "duckduckgo"}}, "https://duckduckgo.com/?q=Simon+%26+Garfunkel"},
      {-1, {{"WebSearch", "altavista"}}, "https://duckduckgo.com/?q=Simon+%26+Garfunkel"},
      {-1,
       {{"WebSearch", "custom"}, {"CustomSearchName", "Mine"}, {"CustomSearchAddress", "https://s.example/f?q=%s"}},
       "https://s.example/f?q=Simon+%26+Garfunkel"},
      {-1, {{"WebSearch", "custom"}, {"CustomSearchName", "Mine"}, {"CustomSearchAddress", "https://s.example/f?q="}},
       "https://duckduckgo.com/?q=Simon+%26+Garfunkel"},
      {-1,
       {{"WebSearch", "custom"}, {"CustomSearchName", "Mine"}, {"CustomSearchAddress", "https://s.example/?q=%s;id"}},
       "https://duckduckgo.com/?q=Simon+%26+Garfunkel"},
      {-1, {{"WebSearch", "custom"}, {"CustomSearchName", "Mine"}, {"CustomSearchAddress", "file:///bin/sh?%s"}},
       "https://duckduckgo.com/?q=Simon+%26+Garfunkel"},
      {-1, {{"WebSearch", "custom"}, {"CustomSearchAddress", "https://s.example/f?q=%s"}},
       "https://duckduckgo.com/?q=Simon+%26+Garfunkel"},
  };
  int row = 0;
  for (const Case& c : cases) {
    // Each row on a settings record of its own, as another program left it.
    access_->WriteBack();
    auto& settings = store_->records[{kRecordKindGlobal, 0}];
    for (const char* key : {"SearchEngine", "WebSearch", "CustomSearchName", "CustomSearchAddress"}) {
      settings.erase(vantrel::text::Utf8ToUtf16(std::string("Internet\\") + key));
    }
    if (c.old_index >= 0) store_->SetSetting("Internet\\SearchEngine", c.old_index);
    for (const auto& [key, value] : c.settings) store_->SetSetting(std::string("Internet\\") + key, value);
    EXPECT_EQ(Opened(tray::kCmdWebArtist).toStdString(), c.opened) << "row " << row;
    ++row;
  }
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(SearchCommandTest, SearchDialogsAreTheOpenDialogAndSearchForWhatWasTyped) {
  WhenModal([this] {
    auto* dialog = qobject_cast<dialogs::CWebSearchDialog*>(engine_->openDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->ui()->text->text().isEmpty());
    dialog->ui()->text->setText("c++ & qt");
    dialog->ui()->search->click();
  });
  EXPECT_EQ(Opened(tray::kCmdWebMore).toStdString(), "https://duckduckgo.com/?q=c%2B%2B+%26+qt");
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
            "https://duckduckgo.com/?q=Simon+%26+Garfunkel+The+Boxer+lyrics");
}

}  // namespace
}  // namespace tunebay::testing
