// Opening a catalogue file that another process has open. The access mutex
// keeps away every process that shares it; processes of the same user that
// do not (another runtime folder: a terminal under su, a service) meet only
// at the file's own exclusive lock. Rather than failing at once with the
// share violation, such an opener polls for the file for a bounded time:
// 30 seconds, or VANTREL_CATALOGUE_WAIT_MS milliseconds when set.
#pragma once

#include <memory>
#include <string>

#include "platform/com/hresult.h"
#include "rekka/catalogue_file.h"

namespace rekka {

// CatalogueFile::Open, repeated while the file is held elsewhere and the
// time allows. With `may_wait` false (the holder is another database object
// of the calling thread, which cannot let go while we wait) it fails at once.
HRESULT OpenCatalogueWaiting(const std::string& path, bool may_wait,
                             std::unique_ptr<CatalogueFile>* out, bool* stamp_missing,
                             bool recover = true);

}  // namespace rekka
