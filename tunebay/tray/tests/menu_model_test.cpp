// The menu model: the default shape in every state, the shape's repair
// rules, the track list and its sub-menu, and the texts, checks, defaults
// and enabled states that change with the settings. A menu is described as
// one line: items joined by " | ", pieces by "@", "[x]" a check mark, "*" a
// default (bold) item, "(off)" a disabled one, {...} a sub-menu.
#include <gtest/gtest.h>

#include "tunebay/tray/command_table.h"
#include "tunebay/tray/menu_model.h"
#include "tunebay/tray/menu_shape.h"
#include "tunebay/tray/tests/disc_builder.h"

namespace tunebay::tray {
namespace {

using testing::MakeDisc;
using testing::Tmsf;

std::string Describe(const std::vector<MenuItem>& items) {
  std::string out;
  for (const MenuItem& item : items) {
    if (!out.empty()) out += " | ";
    if (item.kind == MenuItem::Kind::kSeparator) {
      out += "-";
      continue;
    }
    if (item.checked) out += "[x]";
    if (item.is_default) out += "*";
    for (size_t i = 0; i < item.pieces.size(); ++i) out += (i ? "@" : "") + item.pieces[i];
    if (!item.enabled) out += " (off)";
    if (item.kind == MenuItem::Kind::kSubmenu) out += "{" + Describe(item.children) + "}";
  }
  return out;
}

class MenuModel : public ::testing::Test {
 protected:
  MenuModel() {
    disc_.track_titles[1] = "Rock & Roll";
    c_.disc = &disc_;
    c_.play_list = list_;
    c_.play_list_count = 3;
    c_.click_id = kCmdPause;
    c_.double_click_id = kCmdDiscOptions;
    c_.search_engine = "AltaVista";
  }
  std::string Menu(const std::vector<int>& shape = DefaultMenuShape()) { return Describe(BuildMenu(shape, c_)); }
  void Playing(int track) {
    c_.state = kStatePlaying;
    c_.last_position = Tmsf(track, 0, 30);
  }

  PlayerDisc disc_ = MakeDisc({100, 100, 100});
  int list_[200] = {0, 1, 2};
  MenuContext c_;
};

TEST_F(MenuModel, TheDefaultShapeInEachState) {
  struct Case {
    const char* name;
    std::function<void(MenuContext&)> set;
    const char* want;
  } cases[] = {
      {"not ready", [](MenuContext&) {},
       "&Eject | &Close | - | Skip &Forwards 15 sec (off) | Skip &Backwards 15 sec (off) | - | Volume &Up (off) | "
       "Volume &Down (off) | &Mute (off) | - | Ac&quire (off) | - | &Browse CD Database | - | "
       "*Disc &options... | &About... | E&xit"},
      {"data disc", [](MenuContext& c) { c.has_data_track = true; },
       "&Eject | &Open | E&xplore | - | Skip &Forwards 15 sec (off) | Skip &Backwards 15 sec (off) | - | "
       "Volume &Up (off) | Volume &Down (off) | &Mute (off) | - | Ac&quire (off) | - | "
       "&Browse CD Database | - | *Disc &options... | &About... | E&xit"},
      {"idle", [](MenuContext& c) { c.state = kStateIdle; },
       "&Eject | *&Play | - | 1. @Track 01@\t1:40 | 2. @Rock && Roll@\t1:40 | 3. @Track 03@\t1:40 | - | "
       "Skip &Forwards 15 sec (off) | Skip &Backwards 15 sec (off) | - | Volume &Up (off) | Volume &Down (off) | "
       "&Mute (off) | - | Ac&quire | Find &Lyrics{Find lyrics from @\"Title\" | Find all lyrics by @Artist | "
       "- | Find &more...} | F&ind on AltaVista{Find @\"Title\" | Find @\"Artist\" | - | Find &more...} | - | "
       "&Browse CD Database | - | *Disc &options... | &About... | E&xit"},
      {"playing track 2",
       [](MenuContext& c) {
         c.state = kStatePlaying;
         c.last_position = Tmsf(2, 0, 30);
       },
       "&Eject | &Stop | *&Pause | - | 1. @Track 01@\t1:40 | [x]2. @Rock && Roll@\t1:40 | 3. @Track 03@\t1:40 | - | "
       "Skip &Forwards 15 sec | Skip &Backwards 15 sec | - | Volume &Up (off) | Volume &Down (off) | &Mute (off) | - | "
       "Ac&quire | Find &Lyrics{Find @\"Rock && Roll\"@ by @Artist | Find lyrics from @\"Title\" | "
       "Find all lyrics by @Artist | - | Find &more...} | F&ind on AltaVista{Find @\"Rock && Roll\" | "
       "Find @\"Title\" | Find @\"Artist\" | - | Find &more...} | - | &Browse CD Database | - | *Disc &options... | "
       "&About... | E&xit"},
      {"paused in track 3 with a dialog open",
       [](MenuContext& c) {
         c.state = kStatePaused;
         c.last_position = c.paused_position = Tmsf(3, 1, 0);
         c.dialog_open = true;
       },
       "&Eject | &Stop | [x]*&Resume | - | 1. @Track 01@\t1:40 | 2. @Rock && Roll@\t1:40 | [x]3. @Track 03@\t1:40 | "
       "- | Skip &Forwards 15 sec | Skip &Backwards 15 sec | - | Volume &Up (off) | Volume &Down (off) | "
       "&Mute (off) | - | Ac&quire (off) | Find &Lyrics{Find @\"Track 03\"@ by @Artist | "
       "Find lyrics from @\"Title\" | Find all lyrics by @Artist | - | Find &more... (off)} | "
       "F&ind on AltaVista{Find @\"Track 03\" | Find @\"Title\" | Find @\"Artist\" | - | Find &more... (off)} | - | "
       "&Browse CD Database | - | *Disc &options... (off) | &About... (off) | E&xit (off)"},
  };
  for (const Case& c : cases) {
    c_ = MenuContext{};
    c_.disc = &disc_;
    c_.play_list = list_;
    c_.play_list_count = 3;
    c_.click_id = kCmdPause;
    c_.double_click_id = kCmdDiscOptions;
    c_.search_engine = "AltaVista";
    c.set(c_);
    EXPECT_EQ(Menu(), c.want) << c.name;
  }
}

TEST_F(MenuModel, ShapesAreRepairedOrCleanedOfStraySeparators) {
  const std::vector<int> exit_and_options = {11, 9};
  const struct {
    std::vector<int> shape;
    bool replaced;
  } repairs[] = {
      {{}, true},
      {exit_and_options, true},        // fewer than three entries
      {{1, 26, 11}, true},             // an index past the table
      {{1, -1, 11}, true},             // a negative index
      {{0, 0, 11, 0, 0, 9, 0}, false},  // odd but valid
  };
  for (const auto& r : repairs) {
    EXPECT_EQ(RepairMenuShape(r.shape) == DefaultMenuShape(), r.replaced) << ::testing::PrintToString(r.shape);
  }
  // Separators at the top, twice in a row and at the end show as one between.
  EXPECT_EQ(Menu({0, 0, 11, 0, 0, 9, 0}), "E&xit | - | *Disc &options...");
  // A shape of 222 entries (the most a stored list holds) builds them all.
  EXPECT_EQ(BuildMenu(std::vector<int>(222, 20), c_).size(), 222u);
}

TEST_F(MenuModel, TrackItemsFollowPopupTracksAndTheTitleFontSetting) {
  c_.state = kStateIdle;
  const std::vector<int> tracks_only = {5, 0, 11};
  const struct {
    int popup;
    const char* want;
  } cases[] = {
      {0, "&Tracks{1. @Track 01@\t1:40 | 2. @Rock && Roll@\t1:40 | 3. @Track 03@\t1:40} | - | E&xit"},
      {-4, "&Tracks{1. @Track 01@\t1:40 | 2. @Rock && Roll@\t1:40 | 3. @Track 03@\t1:40} | - | E&xit"},
      {2, "1. @Track 01@\t1:40 | 2. @Rock && Roll@\t1:40 | More &tracks{3. @Track 03@\t1:40} | - | E&xit"},
      {99, "1. @Track 01@\t1:40 | 2. @Rock && Roll@\t1:40 | 3. @Track 03@\t1:40 | - | E&xit"},
  };
  for (const auto& c : cases) {
    c_.popup_tracks = c.popup;
    EXPECT_EQ(Menu(tracks_only), c.want) << c.popup;
  }
  // Plain titles in one piece; the play list's order, not the disc's.
  c_.italic_titles = false;
  list_[0] = 2;
  list_[2] = 0;
  c_.play_list_count = 2;
  EXPECT_EQ(Menu(tracks_only), "3. Track 03\t1:40 | 2. Rock && Roll\t1:40 | - | E&xit");
  // At most 100 track items (their command ids end at 31887).
  for (int i = 0; i < 200; ++i) list_[i] = i % 3;
  c_.play_list_count = 200;
  c_.popup_tracks = 99;
  const std::vector<MenuItem> menu = BuildMenu({5}, c_);
  ASSERT_EQ(menu.size(), 100u);
  EXPECT_EQ(menu.back().kind, MenuItem::Kind::kSubmenu);
  EXPECT_EQ(menu.back().children.back().id, kCmdLastTrack);
}

TEST_F(MenuModel, ChecksDefaultsAndTextsFollowTheirSettings) {
  const std::vector<int> shape = {21, 22, 8, 12, 4, 9};
  Playing(1);
  c_.continuous = true;
  c_.mixer_ready = true;
  c_.muted = true;
  c_.skip_time = 5;
  EXPECT_EQ(Menu(shape),
            "[x]&Continuous Play | &Random Play | [x]Un&mute | Skip &Forwards 5 sec | *&Pause | *Disc &options...");
  c_.show_defaults = false;
  c_.muted = false;
  c_.continuous = false;
  c_.random = true;
  EXPECT_EQ(Menu(shape), "&Continuous Play | [x]&Random Play | &Mute | Skip &Forwards 5 sec | &Pause | Disc &options...");
}

TEST_F(MenuModel, TitlesWithMarkupOrOddCharactersStayText) {
  disc_.artist = "<b>AC/DC</b> & @friends";
  disc_.title = std::string(4000, 'x');
  Playing(1);
  const std::vector<MenuItem> menu = BuildMenu({16}, c_);
  ASSERT_EQ(menu.size(), 1u);
  const MenuItem& first = menu[0].children[0];
  ASSERT_EQ(first.pieces.size(), 4u);
  EXPECT_EQ(first.pieces[3], "<b>AC/DC</b> && @friends");  // "@" inside a title is not a font switch
  EXPECT_EQ(menu[0].children[1].pieces[1].size(), 4002u);  // the quoted title, whole
}

TEST(CommandTable, ClickCommandsRunOnlyRowsThatAllowIt) {
  EXPECT_EQ(ClickCommandId(4), kCmdPause);
  EXPECT_EQ(ClickCommandId(9), kCmdDiscOptions);
  // Submit (15) is offered nowhere until it can send anything.
  for (int index : {-1, 0, 5, 15, 16, 17, 26, 1000}) EXPECT_EQ(ClickCommandId(index), 0) << index;
  EXPECT_EQ(IndexOfCommand(kCmdExit), 11);
}

}  // namespace
}  // namespace tunebay::tray
