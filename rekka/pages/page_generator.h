// Making one page of a catalogue from its address: disc and track pages
// from the disc's record (through a private database object), the index
// and letter pages from the sorted disc list (the catalogue held locked for
// the whole page). Used by CProtocolImpl and by nothing else.
#pragma once

#include <string>

#include "platform/com/hresult.h"
#include "rekka/pages/page_address.h"
#include "rekka/pages/pages_runtime.h"

namespace rekka::pages {

// Writes the page into *page. S_OK; INET_E_DATA_NOT_AVAILABLE when there is
// no page: the catalogue cannot be opened (or locked), or the disc is not in
// it. A missing template still gives a page (the error text).
// template_dir ends in a path separator. With read_only nothing is written
// to the catalogue (no time stamp, no cache stream) and what cannot be read
// of a damaged one is left out.
HRESULT GeneratePage(const PageAddress& address, const std::string& template_dir,
                     PagesRuntime* runtime, std::string* page, bool read_only = false);

}  // namespace rekka::pages
