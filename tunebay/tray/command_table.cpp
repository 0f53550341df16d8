#include "tunebay/tray/command_table.h"

#include <cstddef>

namespace tunebay::tray {

const std::array<CommandRow, kCommandCount> kCommandTable = {{
    {kCmdSeparator, false, "", "--- separator ---", false},
    {kCmdEject, true, "&Eject", "Eject", true},
    {kCmdClose, false, "&Close", "Close", true},
    {kCmdStop, true, "&Stop", "Stop", true},
    {kCmdPause, true, "&Pause", "Pause/Resume", true},
    {kCmdTrackList, false, "Track list", "--- track list ---", false},
    {kCmdVolumeUp, false, "Volume &Up", "Volume Up", true},
    {kCmdVolumeDown, false, "Volume &Down", "Volume Down", true},
    {kCmdMute, true, "&Mute", "Mute/Unmute", true},
    {kCmdDiscOptions, false, "Disc &options...", "Disc options...", true},
    {kCmdAbout, false, "&About...", "About...", true},
    {kCmdExit, true, "E&xit", "Exit", true},
    {kCmdSkipForwards, true, "Skip &Forwards", "Skip Forwards", true},
    {kCmdSkipBackwards, true, "Skip &Backwards", "Skip Backwards", true},
    {kCmdAcquire, true, "Ac&quire", "Acquire", true},
    {kCmdSubmit, true, "&Submit", "Submit", false},  // not offered as a click until it works
    {kCmdFindLyrics, true, "Find &Lyrics", "Find Lyrics", false},
    {kCmdFindOnWeb, true, "Find on the &Web", "Find on the Web", false},
    {kCmdBrowse, true, "&Browse CD Database", "Browse CD Database", true},
    {kCmdPrevious, true, "&Previous Track", "Previous Track", true},
    {kCmdNext, true, "&Next Track", "Next Track", true},
    {kCmdContinuous, true, "&Continuous Play", "Continuous Play", true},
    {kCmdRandom, true, "&Random Play", "Random Play", true},
    {kCmdVolumeControls, true, "&Volume Controls", "Volume Controls", true},
    {kCmdOpen, true, "&Open", "Open", true},
    {kCmdExplore, true, "E&xplore", "Explore", true},
}};

const CommandRow* CommandAt(int index) {
  if (index < 0 || index >= kCommandCount) return nullptr;
  return &kCommandTable[static_cast<std::size_t>(index)];
}

int IndexOfCommand(int id) {
  for (int i = 0; i < kCommandCount; ++i) {
    if (kCommandTable[static_cast<std::size_t>(i)].id == id) return i;
  }
  return -1;
}

int ClickCommandId(int index) {
  const CommandRow* row = CommandAt(index);
  return row && row->click_action ? row->id : 0;
}

}  // namespace tunebay::tray
