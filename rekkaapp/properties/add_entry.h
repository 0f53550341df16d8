// "Add Entry": a disc added to the catalogue by hand. The user gives its id
// or its table of contents (CAddEntryDlg); a disc already in the catalogue
// opens its own sheet instead of being overwritten; a new one gets the disc
// sheet on a record that exists in the file only once that sheet saved it,
// so cancelling either window adds nothing.
#pragma once

#include <cstdint>

class QWidget;

namespace rekkaapp {

class CBrowserDoc;

enum class AddEntryResult { kCancelled, kExisting, kAdded };

// disc (may be null) receives the id of the disc shown or added.
AddEntryResult AddEntry(CBrowserDoc* doc, QWidget* parent, uint32_t* disc = nullptr);

}  // namespace rekkaapp
