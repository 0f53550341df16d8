#include "tunebay/tray/menu_model.h"

#include <algorithm>
#include <cstdio>

#include "platform/cdaudio/position.h"
#include "tunebay/play_order.h"
#include "tunebay/tray/command_table.h"

namespace tunebay::tray {

namespace cd = vantrel::cdaudio;

namespace {

bool PlayingOrPaused(int state) { return state == kStatePlaying || state == kStatePaused; }

MenuItem Command(int id, std::vector<std::string> pieces, bool picture, const MenuContext& context) {
  MenuItem item;
  item.id = id;
  item.pieces = std::move(pieces);
  item.picture = picture ? id : 0;
  const CommandState state = StateOfCommand(id, context);
  item.enabled = state.enabled;
  item.checked = state.checked;
  item.is_default = context.show_defaults && id != 0 &&
                    (id == context.click_id || id == context.double_click_id);
  return item;
}

MenuItem Separator() {
  MenuItem item;
  item.kind = MenuItem::Kind::kSeparator;
  return item;
}

MenuItem Submenu(std::string text, int picture, std::vector<MenuItem> children) {
  MenuItem item;
  item.kind = MenuItem::Kind::kSubmenu;
  item.id = picture;
  item.picture = picture;
  item.pieces = {std::move(text)};
  item.children = std::move(children);
  return item;
}

void AddSeparator(std::vector<MenuItem>* menu) {
  if (menu->empty() || menu->back().kind == MenuItem::Kind::kSeparator) return;
  menu->push_back(Separator());
}

// Pieces of a text with titles: in the title font when italic titles are
// on, else one plain piece.
std::vector<std::string> WithTitles(std::vector<std::string> pieces, bool italic) {
  if (italic) return pieces;
  std::string joined;
  for (const std::string& p : pieces) joined += p;
  return {joined};
}

std::string Quoted(const std::string& title) { return "\"" + EscapeMnemonics(title) + "\""; }

std::string SkipText(const char* words, int seconds) {
  return std::string(words) + " " + std::to_string(seconds) + " sec";
}

std::string TrackLength(const DiscTable& table, int track_index) {
  const int seconds = TrackFrames(table, track_index) / cd::kFramesPerSecond;
  char text[24];
  std::snprintf(text, sizeof text, "\t%d:%02d", seconds / 60, seconds % 60);
  return text;
}

// The track whose lyrics and titles the searches offer: the playing or the
// paused track, -1 when idle.
int SearchTrack(const MenuContext& c) {
  if (c.state == kStatePlaying) return cd::TmsfTrack(c.last_position) - 1;
  if (c.state == kStatePaused) return cd::TmsfTrack(c.paused_position) - 1;
  return -1;
}

const std::string* TrackTitle(const MenuContext& c, int track_index) {
  if (!c.disc || track_index < 0 || track_index >= c.disc->table.track_count || track_index >= 100) {
    return nullptr;
  }
  return &c.disc->track_titles[track_index];
}

void AddTrackItems(std::vector<MenuItem>* menu, const MenuContext& c) {
  if (c.state == kStateNotReady || !c.disc) return;
  const int count = std::min(c.play_list_count, kMaxTrackItems);
  const int playing = PlayingOrPaused(c.state) ? cd::TmsfTrack(c.last_position) - 1 : -2;
  bool checked_one = false;
  std::vector<MenuItem> items;
  for (int i = 0; i < count; ++i) {
    const int track = c.play_list[i];
    const std::string* title = TrackTitle(c, track);
    const std::string number = std::to_string(track + 1) + ". ";
    const std::string name = title ? EscapeMnemonics(*title) : "";
    MenuItem item = Command(kCmdFirstTrack + i, WithTitles({number, name, TrackLength(c.disc->table, track)},
                                                          c.italic_titles), true, c);
    item.picture = kCmdTrack;
    if (!checked_one && track == playing) item.checked = checked_one = true;
    items.push_back(std::move(item));
  }
  const size_t direct = static_cast<size_t>(std::clamp(c.popup_tracks, 0, count));
  menu->insert(menu->end(), items.begin(), items.begin() + static_cast<std::ptrdiff_t>(direct));
  if (direct < items.size()) {
    std::vector<MenuItem> rest(items.begin() + static_cast<std::ptrdiff_t>(direct), items.end());
    menu->push_back(Submenu(direct == 0 ? "&Tracks" : "More &tracks", 0, std::move(rest)));
  }
}

void AddLyricsMenu(std::vector<MenuItem>* menu, const MenuContext& c) {
  if (c.state == kStateNotReady || !c.disc) return;
  const bool italic = c.italic_titles;
  std::vector<MenuItem> items;
  if (const std::string* title = TrackTitle(c, SearchTrack(c))) {
    items.push_back(Command(kCmdLyricsTrack,
                            WithTitles({"Find ", Quoted(*title), " by ", EscapeMnemonics(c.disc->artist)}, italic),
                            false, c));
  }
  items.push_back(Command(kCmdLyricsDisc, WithTitles({"Find lyrics from ", Quoted(c.disc->title)}, italic), false, c));
  items.push_back(
      Command(kCmdLyricsArtist, WithTitles({"Find all lyrics by ", EscapeMnemonics(c.disc->artist)}, italic), false, c));
  items.push_back(Separator());
  items.push_back(Command(kCmdLyricsMore, {"Find &more..."}, false, c));
  menu->push_back(Submenu("Find &Lyrics", kCmdLyricsMenu, std::move(items)));
}

void AddWebMenu(std::vector<MenuItem>* menu, const MenuContext& c) {
  if (c.state == kStateNotReady || !c.disc) return;
  const bool italic = c.italic_titles;
  std::vector<MenuItem> items;
  if (const std::string* title = TrackTitle(c, SearchTrack(c))) {
    items.push_back(Command(kCmdWebTrack, WithTitles({"Find ", Quoted(*title)}, italic), false, c));
  }
  items.push_back(Command(kCmdWebDisc, WithTitles({"Find ", Quoted(c.disc->title)}, italic), false, c));
  items.push_back(Command(kCmdWebArtist, WithTitles({"Find ", Quoted(c.disc->artist)}, italic), false, c));
  items.push_back(Separator());
  items.push_back(Command(kCmdWebMore, {"Find &more..."}, false, c));
  menu->push_back(Submenu("F&ind on " + EscapeMnemonics(c.search_engine), kCmdFindOnWeb, std::move(items)));
}

// The row's item, or nothing when the state leaves it out.
void AddRow(std::vector<MenuItem>* menu, const CommandRow& row, const MenuContext& c) {
  const bool playing_or_paused = PlayingOrPaused(c.state);
  switch (row.id) {
    case kCmdSeparator: AddSeparator(menu); return;
    case kCmdTrackList: AddTrackItems(menu, c); return;
    case kCmdFindLyrics: AddLyricsMenu(menu, c); return;
    case kCmdFindOnWeb: AddWebMenu(menu, c); return;
    case kCmdClose:
      if (c.state != kStateNotReady || c.has_data_track) return;
      break;
    case kCmdStop:
      if (!playing_or_paused) return;
      break;
    case kCmdPause:
      // A stopped disc starts again from the same item.
      if (c.state == kStateIdle) {
        menu->push_back(Command(row.id, {"&Play"}, false, c));  // the pause bars would mislead
        return;
      }
      if (!playing_or_paused) return;
      if (c.state == kStatePaused) {
        menu->push_back(Command(row.id, {"&Resume"}, row.picture, c));
        return;
      }
      break;
    case kCmdMute:
      if (c.muted) {
        menu->push_back(Command(row.id, {"Un&mute"}, row.picture, c));
        return;
      }
      break;
    case kCmdSkipForwards:
      menu->push_back(Command(row.id, {SkipText("Skip &Forwards", c.skip_time)}, row.picture, c));
      return;
    case kCmdSkipBackwards:
      menu->push_back(Command(row.id, {SkipText("Skip &Backwards", c.skip_time)}, row.picture, c));
      return;
    case kCmdOpen:
    case kCmdExplore:
      if (!c.has_data_track) return;
      break;
    default:
      break;
  }
  menu->push_back(Command(row.id, {row.menu_text}, row.picture, c));
}

}  // namespace

std::string MenuItem::Text() const {
  std::string text;
  for (const std::string& p : pieces) text += p;
  return text;
}

std::string EscapeMnemonics(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

CommandState StateOfCommand(int id, const MenuContext& c) {
  const bool disc = c.state != kStateNotReady;
  const bool playing_or_paused = PlayingOrPaused(c.state);
  switch (id) {
    case kCmdSkipForwards:
    case kCmdSkipBackwards: return {playing_or_paused, false};
    case kCmdPrevious:
    case kCmdNext: return {disc, false};
    case kCmdVolumeUp:
    case kCmdVolumeDown: return {c.mixer_ready, false};
    case kCmdMute: return {c.mixer_ready, c.muted};
    case kCmdPause: return {true, c.state == kStatePaused};
    case kCmdContinuous: return {true, c.continuous};
    case kCmdRandom: return {true, c.random};
    case kCmdExit: return {!c.dialog_open || c.lookup_open, false};
    case kCmdDiscOptions:
    case kCmdAbout:
    case kCmdLyricsMore:
    case kCmdWebMore: return {!c.dialog_open, false};
    case kCmdAcquire:
    case kCmdSubmit: return {!c.dialog_open && disc, false};
    case kCmdLyricsTrack:
    case kCmdWebTrack: return {playing_or_paused, false};
    default: return {true, false};
  }
}

std::vector<MenuItem> BuildMenu(const std::vector<int>& shape, const MenuContext& context) {
  std::vector<MenuItem> menu;
  for (int index : shape) {
    if (const CommandRow* row = CommandAt(index)) AddRow(&menu, *row, context);
  }
  // A shape that ends in a separator (or whose last items the state left out).
  if (!menu.empty() && menu.back().kind == MenuItem::Kind::kSeparator) menu.pop_back();
  return menu;
}

}  // namespace tunebay::tray
