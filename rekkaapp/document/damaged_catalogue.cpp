/*
 * Opens a catalogue by way of the server's check and turns the findings of a check or a repaired
 * copy into text for the user. OpenChecked and SaveRepairedCopy each hand the server an empty
 * report, pass it through TakeReport whatever the call returned, and leave the caller a
 * DamageSummary. The text functions work from such a summary alone and touch no catalogue, so they
 * can be called at any time after it was filled.
 */
#include "rekkaapp/document/damaged_catalogue.h"

#include <QStringList>

#include "include/catalogue_repair.h"
#include "platform/com/bstr.h"
#include "platform/com/component.h"
#include "platform/com/ref.h"
#include "platform/text/utf.h"
#include "rekkaapp/app/counted.h"

namespace rekkaapp {

namespace {

using vantrel::com::Ref;

// Empties the report into the summary and ends the report's ownership of its BSTR: the text is
// copied, then freed, and the pointer nulled so that it cannot be freed twice.
void TakeReport(CatalogueCheckReport* report, DamageSummary* summary) {
  summary->discs = report->discs;
  summary->discs_lost = report->discs_lost;
  summary->buckets_lost = report->buckets_lost;
  summary->attachments = report->attachments;
  summary->attachments_lost = report->attachments_lost;
  summary->damage = report->damage ? QString::fromStdString(vantrel::com::Utf8FromBstr(report->damage)) : QString();
  SysFreeString(report->damage);
  report->damage = nullptr;
}

// Lets a plain function receive the server's progress calls. SaveRepairedCopy makes one for each
// copy.
class ProgressSink final
    : public vantrel::com::Object<ProgressSink,
                                  vantrel::com::Implements<ICatalogueProgress, IID_ICatalogueProgress>> {
 public:
  void set_function(std::function<bool(uint32_t, uint32_t)> f) { f_ = std::move(f); }
  HRESULT Progress(uint32_t done, uint32_t total) override {
    // No function means go on. A false answer becomes S_FALSE, which is still a success code, so
    // FAILED() does not recognise it as a wish to stop.
    return !f_ || f_(done, total) ? S_OK : S_FALSE;
  }

 private:
  std::function<bool(uint32_t, uint32_t)> f_;
};

}  // namespace

// Both outputs are reset first, so they hold defaults on the path that opens without a check.
HRESULT OpenChecked(ICatalogue* db, const std::string& path, bool* read_only, DamageSummary* summary) {
  *read_only = false;
  *summary = {};
  const std::u16string wide = vantrel::text::Utf8ToUtf16(path);
  Ref<ICatalogueRepair> repair;
  // An empty path skips the check and reaches Open as a null pointer; a server without the repair
  // interface gets the plain open too.
  if (path.empty() || FAILED(db->QueryInterface(IID_ICatalogueRepair, repair.PutVoid()))) {
    return db->Open(path.empty() ? nullptr : wide.c_str(), 0);
  }
  // Zeroed, so that damage is null for TakeReport even if the check fails before it fills anything
  // in.
  CatalogueCheckReport report{};
  HRESULT hr = repair->CheckFile(wide.c_str(), kCatalogueCheckStructure, &report);
  // Comes before the result is tested, because the string has to be freed on the failing path as
  // well.
  TakeReport(&report, summary);
  if (FAILED(hr)) return hr;
  // S_OK alone means sound. Another success code means damage, so SUCCEEDED() here would open a
  // damaged file for writing.
  if (hr == S_OK) return db->Open(wide.c_str(), 0);
  *read_only = true;
  return repair->OpenReadOnly(wide.c_str());
}

// Has no fallback as OpenChecked has: without the repair interface its error is returned and the
// summary stays empty.
HRESULT SaveRepairedCopy(ICatalogue* db, const std::string& target,
                         const std::function<bool(uint32_t done, uint32_t total)>& progress,
                         DamageSummary* summary) {
  *summary = {};
  Ref<ICatalogueRepair> repair;
  HRESULT hr = db->QueryInterface(IID_ICatalogueRepair, repair.PutVoid());
  if (FAILED(hr)) return hr;
  ProgressSink* made = nullptr;
  hr = ProgressSink::NewObject(&made);
  if (FAILED(hr)) return hr;
  // The Ref holds the sink until this function returns, which covers the whole server call.
  auto sink = Ref<ProgressSink>::Adopt(made);
  sink->set_function(progress);
  CatalogueCheckReport report{};
  const std::u16string wide = vantrel::text::Utf8ToUtf16(target);
  hr = repair->SaveRepairedCopy(wide.c_str(), sink.Get(), &report);
  // Taken on failure too, so a stopped or failed copy still frees its string and reports the
  // counts it was given.
  TakeReport(&report, summary);
  return hr;
}

QString ReadOnlyText(const DamageSummary& summary) {
  QString text = QStringLiteral("This catalogue is damaged and was opened read-only: nothing is written into it. ");
  text += QStringLiteral("%1 can be read").arg(Counted(summary.discs, "disc", "discs"));
  if (summary.buckets_lost > 0 || summary.discs_lost > 0) text += QStringLiteral(", some are lost");
  return text + QStringLiteral(". Save a repaired copy to go on working with them.");
}

std::string ReadOnlyRefusal() {
  return "This catalogue is damaged and was opened read-only, so it cannot be changed.\n"
         "Save a repaired copy (the bar above the page) and open that to make changes.";
}

QString RepairedCopyText(const QString& target, const DamageSummary& summary) {
  QString text = QStringLiteral("The repaired copy %1 holds %2 and %3.")
                     .arg(target, Counted(summary.discs, "disc", "discs"),
                          Counted(summary.attachments, "picture or other attachment", "pictures and other attachments"));
  // Collects one phrase for each kind of loss that is not zero; they are joined with semicolons
  // below.
  QStringList lost;
  if (summary.discs_lost > 0) lost << Counted(summary.discs_lost, "disc whose record is damaged", "discs whose records are damaged");
  if (summary.buckets_lost > 0) {
    lost << Counted(summary.buckets_lost, "group of discs that could not be read at all",
                   "groups of discs that could not be read at all");
  }
  if (summary.attachments_lost > 0) lost << Counted(summary.attachments_lost, "attachment", "attachments");
  // A damaged directory hides how much hung below it.
  if (lost.isEmpty() && !summary.damage.isEmpty()) lost << QStringLiteral("what the damaged parts of the file held");
  const QString open = QStringLiteral("\nOpen the copy (File, Open) to go on working with its discs.");
  // Reached with an empty list only if the three loss counts are zero and the server gave no
  // damage text either.
  if (lost.isEmpty()) return text + QStringLiteral("\nNothing was lost.") + open;
  return text + QStringLiteral("\nLost: ") + lost.join(QStringLiteral("; ")) + QStringLiteral(".") + open;
}

}  // namespace rekkaapp
