// Copying a fetched match into the disc table copy of a lookup.
#pragma once

#include "platform/com/hresult.h"
#include "tunelib/cddb/cddb_client.h"
#include "tunelib/cddb/lookup.h"

namespace vantrel::cddb {

// Record 0 of a lookup, filled with the disc's identity.
void FillMatchFromDisc(const LookupDisc& disc, CddbMatch* match);

// E_FAIL (and nothing copied) when the match has another track count than
// the disc; else artist, title, category and one title per track of the
// disc, each cut to 79 bytes, and S_OK.
HRESULT CopyMatchToDisc(const CddbMatch& match, LookupDisc* disc);

// An entry read without a disc: the disc table takes the entry's id and
// track count (trailing empty titles dropped) and its texts.
HRESULT CopyEntryToDisc(CddbMatch match, LookupDisc* disc);

// The gateway half of FetchEntry.
HRESULT FetchEntryOverHttp(LookupContext* context, const std::string& category, uint32_t disc_id);

}  // namespace vantrel::cddb
