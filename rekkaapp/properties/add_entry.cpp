/*
 * Leads a hand-entered disc to the right property sheet and reports how that ended. The catalogue
 * is looked up twice: before the sheet to tell an existing disc from a new one, and after it to
 * learn whether the new one was saved.
 */
#include "rekkaapp/properties/add_entry.h"

#include "platform/com/ref.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/properties/add_entry_dlg.h"
#include "rekkaapp/properties/disc_prop_sheet.h"

namespace rekkaapp {

namespace {

bool DiscExists(ICatalogue* db, uint32_t id) {
  vantrel::com::Ref<ICatalogueRecord> record;
  // A failed open counts as absent, whatever the reason.
  return SUCCEEDED(db->OpenRecord(kRecordKindDisc, id, 0, record.Put())) && record;
}

}  // namespace

AddEntryResult AddEntry(CBrowserDoc* doc, QWidget* parent, uint32_t* disc) {
  if (!doc || !doc->is_open()) return AddEntryResult::kCancelled;
  BusyGate::Scope busy(doc->busy());
  CAddEntryDlg dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return AddEntryResult::kCancelled;
  const ManualDisc entry = dialog.disc();
  // Set as soon as the dialog is accepted, so it also holds the id when the result is kCancelled
  // later on.
  if (disc) *disc = entry.id;
  if (DiscExists(doc->database(), entry.id)) {
    doc->ShowDiscProperties(entry.id);
    return AddEntryResult::kExisting;
  }
  vantrel::com::Ref<ICatalogueRecord> record;
  if (FAILED(doc->database()->CreateRecord(kRecordKindDisc, entry.id, record.Put())) || !record) {
    return AddEntryResult::kCancelled;
  }
  if (entry.has_toc) PutTocFields(record.Get(), entry.table);
  // A new disc starts where its required fields are.
  CDiscPropSheet::RememberedPage(false) = 0;
  doc->ShowNewDiscProperties(record.Get(), entry.id);
  return DiscExists(doc->database(), entry.id) ? AddEntryResult::kAdded : AddEntryResult::kCancelled;
}

}  // namespace rekkaapp
