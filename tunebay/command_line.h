// The player's command line: flags after "/" or "-" ("nologo", "wizard",
// "autorun", "db:<path>"), compared without regard to case, and plain
// parameters, the last of which names what to play: a track file
// (D:\TRACK03.CDA), a drive (D:\), a desktop's audio-CD address
// (cdda://sr0/Track%2003.wav), a device path (/dev/sr0) or a disc image
// (.cue, .toc, .nrg), which is put into a virtual drive.
//
// Because paths on this platform begin with "/", a parameter starting with
// "/" counts as a flag only when it is one of the four; any other is plain.
#pragma once

#include <string>
#include <vector>

#include "platform/cdaudio/drive_table.h"

namespace tunebay {

struct CommandLine {
  bool show_logo = true;
  bool autorun = false;
  bool wizard = false;
  std::string catalogue_path;
  std::string target;  // the last plain parameter, as given
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

struct PlayTarget {
  int drive = -1;
  int track = -1;    // index from 0, -1 none
  std::string path;  // device or image of the drive, empty when unknown
};

// The drive and track a target names; a disc image gets a virtual drive in
// `drives`. No drive (-1, -1) when it names none.
PlayTarget ResolvePlayTarget(const std::string& target, vantrel::cdaudio::DriveTable* drives);

// True for names ending in .cue, .toc or .nrg (any case).
bool IsDiscImageName(const std::string& name);

}  // namespace tunebay
