#include "tools/rekkatool/field_names.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "rekka/field_hash.h"

namespace rekkatool {
namespace {

constexpr const char* kDiscFields[] = {
    "Artist", "Title", "Category", "TrackCount", "1stTrackOffset", "VariousArtists", "Label",
    "Number", "ReleaseDate", "UserComment", "MciId", "Single", "Compilation", "Soundtrack",
    "Mono", "Live", "Instrumental", "PlayList", "Position", "Status", "TimeStamp", "Update",
    "ContinuousPlay", "RandomPlay", "AutoStart", "RecallPos", "EjectAtEnd", "RecallHours"};

// Bases of the per-track fields, followed by the track number from 1.
constexpr const char* kTrackFields[] = {
    "Track", "Time", "Artist", "Composer", "Author", "Performer", "Lyric", "Instrumental",
    "UserComment", "Studio", "Engineer", "Producer", "RecordingDate", "Tour", "Live", "Mono"};
constexpr int kMaxTrack = 99;

// Settings of the global record: "Section\Key".
struct Setting {
  const char* section;
  const char* key;
};
constexpr Setting kSettings[] = {
    {"General", "AutoStart"}, {"General", "ContinuousPlay"}, {"General", "RandomPlay"},
    {"General", "RecallPos"}, {"General", "RecallHours"}, {"General", "EjectAtEnd"},
    {"General", "StopOnExit"}, {"General", "EjectOnExit"}, {"General", "ExitNoDisc"},
    {"General", "ExitNoDiscSecs"}, {"General", "SkipTime"}, {"General", "Drive"},
    {"General", "ClickCommand"}, {"General", "DblClickCommand"}, {"General", "MenuShape2"},
    {"General", "RunWizard"}, {"General", "CheckIfDefault"}, {"General", "DefPlayer"},
    {"General", "PlayerCmdLine"}, {"General", "AutoCheckUpgrade"}, {"General", "DaysBetweenChecks"},
    {"General", "LastUpgradeCheck"},
    {"Display", "TipFmt"}, {"Display", "PausedTipFmt"}, {"Display", "StoppedTipFmt"},
    {"Display", "NotReadyTipFmt"}, {"Display", "UseStandardTips"}, {"Display", "DisableTrayAnimation"},
    {"Display", "PopupTipOnNewDisc"}, {"Display", "PopupTipOnNewTrack"}, {"Display", "PopupTracks"},
    {"Display", "ItalicMenuTitles"}, {"Display", "ShowMenuDefaults"}, {"Display", "ShowMenuBitmap"},
    {"Display", "ActiveCaption"}, {"Display", "ActiveCaption2"}, {"Display", "InactiveCaption"},
    {"Display", "InactiveCaption2"}, {"Display", "DisableGradient"}, {"Display", "DisableBackground"},
    {"Internet", "AlwaysConnect"}, {"Internet", "Protocol"}, {"Internet", "CDDBSite"},
    {"Internet", "CDDBPort"}, {"Internet", "CDDBLocation"}, {"Internet", "HTTPSite"},
    {"Internet", "HTTPPath"}, {"Internet", "HTTPLocation"}, {"Internet", "UseProxy"},
    {"Internet", "HTTPProxyName"}, {"Internet", "HTTPProxyPort"}, {"Internet", "SitesUpdated"},
    {"Internet", "SearchEngine"}, {"Internet", "WebSearch"}, {"Internet", "CustomSearchName"},
    {"Internet", "CustomSearchAddress"}, {"Internet", "LyricsService"},
    {"Mail", "EmailAddress"}, {"Mail", "MailServer"}, {"Mail", "ServerPort"},
    {"System", "ReleaseDevice"},
    {"Volume Control", "MixerLine"}, {"Volume Control", "AdjustmentStep"}, {"Volume Control", "MuteLevel"},
    {"Volume Control", "MixerMute"}, {"Volume Control", "ExternalVolumeApp"},
    {"CDDBSites", "Count"},
};
constexpr int kMaxSiteEntries = 200;  // CDDBSites\0, \1, ...

constexpr size_t kDiscCount = std::size(kDiscFields);
constexpr size_t kTrackCount = std::size(kTrackFields) * kMaxTrack;
constexpr size_t kSettingCount = std::size(kSettings);
constexpr size_t kNameCount = kDiscCount + kTrackCount + kSettingCount + kMaxSiteEntries;

// A name spelled into a fixed buffer, so that the table below is made while
// compiling. Names are numbered in the order of the lists above.
struct Spelled {
  std::array<char, 48> text{};
  size_t size = 0;
  constexpr void Add(std::string_view part) {
    for (char c : part) text[size++] = c;
  }
  constexpr void AddNumber(int n) {
    if (n >= 10) AddNumber(n / 10);
    text[size++] = static_cast<char>('0' + n % 10);
  }
  constexpr std::string_view view() const { return {text.data(), size}; }
};

constexpr Spelled Spell(size_t number) {
  Spelled s;
  if (number < kDiscCount) {
    s.Add(kDiscFields[number]);
    return s;
  }
  number -= kDiscCount;
  if (number < kTrackCount) {
    s.Add(kTrackFields[number % std::size(kTrackFields)]);
    s.AddNumber(static_cast<int>(number / std::size(kTrackFields)) + 1);
    return s;
  }
  number -= kTrackCount;
  if (number < kSettingCount) {
    s.Add(kSettings[number].section);
    s.Add("\\");
    s.Add(kSettings[number].key);
    return s;
  }
  s.Add("CDDBSites\\");
  s.AddNumber(static_cast<int>(number - kSettingCount));
  return s;
}

struct Known {
  uint32_t hash;
  uint16_t number;
  constexpr bool operator<(const Known& other) const {
    return hash != other.hash ? hash < other.hash : number < other.number;
  }
};

// Every known name's hash, in hash order; of names sharing a hash the one
// listed first comes first and is the one shown.
constexpr std::array<Known, kNameCount> kByHash = [] {
  std::array<Known, kNameCount> table{};
  for (size_t i = 0; i < kNameCount; ++i) table[i] = {rekka::FieldHash(Spell(i).view()), static_cast<uint16_t>(i)};
  std::sort(table.begin(), table.end());
  return table;
}();

}  // namespace

std::string NameOfHash(uint32_t hash) {
  auto it = std::lower_bound(kByHash.begin(), kByHash.end(), Known{hash, 0});
  if (it == kByHash.end() || it->hash != hash) return {};
  return std::string(Spell(it->number).view());
}

}  // namespace rekkatool
