// The program's idle processing for the catalogue: once records are open, a
// zero-time timer (which Qt fires when the event queue has run empty) writes
// them back.
#pragma once

#include <QObject>

#include "tunebay/catalogue_access.h"

namespace tunebay {

// catalogue must outlive context; the write-back runs on context's thread.
void InstallIdleWriteBack(CatalogueAccess* catalogue, QObject* context);

}  // namespace tunebay
