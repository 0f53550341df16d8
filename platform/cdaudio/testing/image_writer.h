// Writes a described disc as a cue sheet with one raw .bin beside it (same
// name, .bin extension): 2352-byte sectors, audio tracks as AUDIO, data
// tracks as MODE1/2352, the first track at logical sector 0 (0:02:00).
#pragma once

#include <string>

#include "platform/cdaudio/disc_toc.h"
#include "platform/cdaudio/testing/disc_description.h"

namespace vantrel::cdaudio::testing {

// The table of contents a drive will report for the image.
DiscToc PlannedToc(const DiscDescription& disc);

// E_INVALIDARG when cue_path does not end in .cue, STG_E_WRITEFAULT when a
// file cannot be written.
HRESULT WriteDiscImage(const DiscDescription& disc, const std::string& cue_path);

}  // namespace vantrel::cdaudio::testing
