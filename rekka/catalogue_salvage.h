// Reading what is left of a damaged catalogue: the check's findings as the
// report of ICatalogueRepair, the disc ids that can be read, and the
// repaired copy, a new catalogue holding every part of the damaged one that
// the check can read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "include/catalogue_repair.h"
#include "rekka/catalogue_check.h"
#include "rekka/catalogue_file.h"

namespace rekka {

// Fills *report (may be null) from the findings; the damage lines go into a
// BSTR only when there are any.
void FillCheckReport(const CheckFindings& f, CatalogueCheckReport* report);

// The ids of the discs whose records can be read, in storage order.
void ReadableDiscIds(CatalogueFile* file, std::vector<uint32_t>* ids);

// The lookup tables of the given fields over the discs that can be read,
// encoded as the streams "lookup_<name>" hold them; nothing is stored.
void BuildReadableLookupTables(CatalogueFile* file, const std::vector<std::u16string>& names,
                               std::vector<std::string>* tables);

// Writes what can be read of `file` (open without recovery, under the
// access mutex) into a new catalogue at `target`: first into
// "<target>.repairing", renamed over target once whole. progress may be
// null. *f receives what the walk found (discs and attachments saved, what
// was lost).
HRESULT WriteRepairedCopy(CatalogueFile* file, bool stamp_missing, const std::string& target,
                          ICatalogueProgress* progress, CheckFindings* f);

}  // namespace rekka
