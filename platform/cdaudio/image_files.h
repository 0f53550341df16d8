// The files a disc image is read from, looked at before libcdio opens any of
// them. libcdio opens what a sheet names with plain blocking opens: a FIFO
// there holds it, and the thread that asked (a player's user interface), until
// a writer appears; a device is read as if it were an image. So the image
// and every file libcdio will open for it must be regular files:
//
//   x.cue   the sheet, x.bin beside it (libcdio reads the data from there),
//           the file of a CDTEXTFILE line (beside the sheet) and the files of
//           FILE lines (beside the sheet);
//   x.bin   the same, through x.cue;
//   x.toc   the sheet and the files of FILE, AUDIOFILE and DATAFILE lines
//           (libcdio opens them from the working folder; beside the sheet
//           is looked at too);
//   x.nrg   the image alone.
//
// The sheets are split into lines and words as libcdio splits them, so that
// a name it finds is never missed here.
#pragma once

#include <string>

#include "platform/com/hresult.h"

namespace vantrel::cdaudio {

// S_OK when the image is a regular file and every other file named is a
// regular file or absent (libcdio then fails on its own);
// CDAUDIO_E_IMAGE_MISSING when the image is missing or one of them is a
// FIFO, a device or a folder; CDAUDIO_E_BAD_IMAGE for a sheet too large to
// be one. Never waits on a FIFO or a device.
HRESULT CheckImageFiles(const std::string& image);

}  // namespace vantrel::cdaudio
