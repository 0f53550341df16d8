// Opening a catalogue that may be damaged, and saving a repaired copy of
// one. The catalogue server's quick check (its ICatalogueRepair, beside
// ICatalogue) runs first: a sound catalogue is opened as usual, a damaged
// one for reading only, so that nothing is written into it; a file that is
// not a catalogue fails as before. A server without the check opens as
// before.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "include/catalogue.h"

namespace rekkaapp {

// What the check or the repaired copy found.
struct DamageSummary {
  uint32_t discs = 0;          // discs that can be read (or were saved)
  uint32_t discs_lost = 0;     // listed in a directory, their records unreadable
  uint32_t buckets_lost = 0;   // groups of discs that cannot be read at all
  uint32_t attachments = 0;
  uint32_t attachments_lost = 0;
  QString damage;              // the server's lines, for the details
};

// Attaches db to path: S_OK and *read_only false for a sound catalogue,
// S_OK and *read_only true (with *summary) for a damaged one, else the
// error of the open.
HRESULT OpenChecked(ICatalogue* db, const std::string& path, bool* read_only, DamageSummary* summary);

// Writes what can be read of the catalogue db is attached to into a new
// catalogue at target. progress(done, total) false stops it (E_ABORT).
HRESULT SaveRepairedCopy(ICatalogue* db, const std::string& target,
                         const std::function<bool(uint32_t done, uint32_t total)>& progress,
                         DamageSummary* summary);

// The bar's text for a catalogue opened read only.
QString ReadOnlyText(const DamageSummary& summary);
// The reason an edit of a read-only catalogue is refused.
std::string ReadOnlyRefusal();
// What a repaired copy holds and what was lost.
QString RepairedCopyText(const QString& target, const DamageSummary& summary);

}  // namespace rekkaapp
