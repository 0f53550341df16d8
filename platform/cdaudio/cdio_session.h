// Small helpers shared by the libcdio drive and image media: owning handles,
// reading the table of contents, silencing libcdio's own log output.
#pragma once

#include <cdio/cdio.h>

#include <memory>
#include <string>

#include "platform/cdaudio/disc_toc.h"
#include "platform/cdaudio/medium.h"

namespace vantrel::cdaudio {

struct CdioDeleter {
  void operator()(CdIo_t* cdio) const { cdio_destroy(cdio); }
};
using CdioHandle = std::unique_ptr<CdIo_t, CdioDeleter>;

// libcdio logs warnings about damaged images on stderr; route them to the
// debug output (stderr only with REKKA_DEBUG=1). Idempotent.
void QuietCdioLog();

// Opens a drive (driver DRIVER_DEVICE) or an image (its driver chosen by the
// file's kind; only after CheckImageFiles, and a .nrg after CheckNrgFile).
// nullptr on failure.
CdioHandle OpenCdioDrive(const std::string& device);
CdioHandle OpenCdioImage(const std::string& image);

// Reads and validates the table of contents through libcdio. Tracks are
// renumbered 1..n from the disc's first track number.
HRESULT ReadCdioToc(CdIo_t* cdio, DiscToc* toc);

// A reader on its own libcdio handle, so that the reading thread never shares
// a handle with the owner thread. With paranoia the reading goes through
// cdparanoia's verification; sectors it cannot recover are read once more
// directly and, failing that, given as silence with CDAUDIO_E_READ.
std::unique_ptr<AudioReader> MakeCdioReader(CdioHandle cdio, bool paranoia);

}  // namespace vantrel::cdaudio
