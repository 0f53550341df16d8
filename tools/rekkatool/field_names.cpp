#include "tools/rekkatool/field_names.h"

#include <unordered_map>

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

// Settings of the global record, by section.
struct Section {
  const char* name;
  std::initializer_list<const char*> keys;
};
const Section kSettings[] = {
    {"General",
     {"AutoStart", "ContinuousPlay", "RandomPlay", "RecallPos", "RecallHours", "EjectAtEnd",
      "StopOnExit", "EjectOnExit", "ExitNoDisc", "ExitNoDiscSecs", "SkipTime", "Drive",
      "ClickCommand", "DblClickCommand", "MenuShape2", "RunWizard", "CheckIfDefault",
      "DefPlayer", "PlayerCmdLine", "AutoCheckUpgrade", "DaysBetweenChecks",
      "LastUpgradeCheck"}},
    {"Display",
     {"TipFmt", "PausedTipFmt", "StoppedTipFmt", "NotReadyTipFmt", "UseStandardTips",
      "DisableTrayAnimation", "PopupTipOnNewDisc", "PopupTipOnNewTrack", "PopupTracks",
      "ItalicMenuTitles", "ShowMenuDefaults", "ShowMenuBitmap", "ActiveCaption",
      "ActiveCaption2", "InactiveCaption", "InactiveCaption2", "DisableGradient",
      "DisableBackground"}},
    {"Internet",
     {"AlwaysConnect", "Protocol", "CDDBSite", "CDDBPort", "CDDBLocation", "HTTPSite",
      "HTTPPath", "HTTPLocation", "UseProxy", "HTTPProxyName", "HTTPProxyPort",
      "SitesUpdated"}},
    {"Mail", {"EmailAddress", "MailServer", "ServerPort"}},
    {"System", {"ReleaseDevice"}},
    {"Volume Control",
     {"MixerLine", "AdjustmentStep", "MuteLevel", "MixerMute", "ExternalVolumeApp"}},
    {"CDDBSites", {"Count"}},
};
constexpr int kMaxSiteEntries = 200;  // CDDBSites\0, \1, ...

std::unordered_map<uint32_t, std::string> BuildTable() {
  std::unordered_map<uint32_t, std::string> table;
  auto add = [&table](const std::string& name) { table.emplace(rekka::FieldHash(name), name); };
  for (const char* f : kDiscFields) add(f);
  for (int n = 1; n <= kMaxTrack; ++n) {
    for (const char* base : kTrackFields) add(base + std::to_string(n));
  }
  for (const Section& s : kSettings) {
    for (const char* key : s.keys) add(std::string(s.name) + "\\" + key);
  }
  for (int n = 0; n < kMaxSiteEntries; ++n) add("CDDBSites\\" + std::to_string(n));
  return table;
}

}  // namespace

const std::string& NameOfHash(uint32_t hash) {
  static const std::unordered_map<uint32_t, std::string> table = BuildTable();
  static const std::string none;
  auto it = table.find(hash);
  return it == table.end() ? none : it->second;
}

}  // namespace rekkatool
