// Why the catalogue could not be opened or saved, in the user's words, from
// the result the catalogue server gave.
#pragma once

#include <string>

#include "platform/com/hresult.h"

namespace tunebay {

// A sentence without its full stop, such as "The file is read-only".
std::string CatalogueFailureReason(HRESULT result);

// The file can perhaps be read but not written: a read-only file or folder,
// a write-protected or full disk, a disk that refuses the write.
bool IsWriteRefusal(HRESULT result);

}  // namespace tunebay
