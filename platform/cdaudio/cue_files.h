// The one thing the device layer reads from a cue sheet itself (libcdio
// parses the rest): the data files its FILE lines name, so that a sheet
// pointing at a missing .bin is told apart from a damaged one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cdaudio {

// File names of the FILE lines of a cue sheet's text, quoted or not, in order.
std::vector<std::string> CueFileNames(std::string_view cue_text);

// True when the cue sheet at path names a file that does not exist beside it.
bool CueNamesMissingFile(const std::string& cue_path);

}  // namespace vantrel::cdaudio
