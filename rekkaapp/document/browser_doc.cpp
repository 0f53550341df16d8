#include "rekkaapp/document/browser_doc.h"

#include <QFileInfo>

#include "include/class_ids.h"
#include "platform/com/task_memory.h"
#include "platform/text/utf.h"
#include "rekkaapp/app/user_message.h"
#include "rekkaapp/document/record_fields.h"
#include "rekkaapp/document/rekka_objects.h"

namespace rekkaapp {

namespace {

using vantrel::com::Ref;

HRESULT CreateDatabase(Ref<ICatalogue>* db) {
  return CreateRekkaObject(CLSID_RekkaDatabase, IID_ICatalogue, db->PutVoid());
}

}  // namespace

CBrowserDoc::CBrowserDoc(QObject* parent) : CBrowserDoc(CreateDatabase, parent) {}

CBrowserDoc::CBrowserDoc(DatabaseFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {
  watch_.set_stamp_reader([this](uint32_t* stamp) { return ReadTimeStamp(stamp); });
  connect(&watch_, &CatalogueWatch::changedOutside, &busy_, &BusyGate::Notice);
  connect(&busy_, &BusyGate::changedOutside, this, &CBrowserDoc::changedOutside);
}

CBrowserDoc::~CBrowserDoc() { ClearContents(); }

void CBrowserDoc::ClearContents() {
  watch_.Watch({});
  const bool was_open = static_cast<bool>(database_);
  busy_.ForgetHeld();
  if (database_) {
    database_->Close();
    database_.Reset();
  }
  path_.clear();
  read_only_ = false;
  damage_ = {};
  // Kept records belong to the catalogue they came from.
  deleted_.Clear();
  if (was_open) {
    emit undoChanged();
    emit catalogueClosed();
  }
}

bool CBrowserDoc::Holds(const std::string& path) const {
  if (!database_ || path.empty()) return false;
  const QFileInfo asked(QString::fromStdString(path));
  const QFileInfo held(QString::fromStdString(path_));
  const QString canonical = asked.canonicalFilePath();
  return canonical.isEmpty() ? asked.absoluteFilePath() == held.absoluteFilePath()
                             : canonical == held.canonicalFilePath();
}

bool CBrowserDoc::OpenDocument(const std::string& path, bool create) {
  // A catalogue opens exclusively: the same file is let go before it opens
  // again.
  if (!create && Holds(path)) ClearContents();
  Ref<ICatalogue> db;
  if (FAILED(factory_(&db)) || !db) {
    ShowMessage("Error creating database manager object.", MessageKind::kError);
    return false;
  }
  std::u16string wide = vantrel::text::Utf8ToUtf16(path);
  // What the new file is like is known only once it opened; until then the
  // catalogue shown keeps its own state.
  bool read_only = false;
  DamageSummary damage;
  if (create) {
    if (FAILED(db->Create(wide.c_str()))) {
      ShowMessage("Error creating database: " + path, MessageKind::kError);
      return false;
    }
  } else if (FAILED(OpenChecked(db.Get(), path, &read_only, &damage))) {
    ShowMessage("Error opening database: " + path, MessageKind::kError);
    return false;
  }
  ClearContents();
  database_ = std::move(db);
  path_ = path;
  read_only_ = read_only;
  damage_ = damage;
  watch_.Watch(QString::fromStdString(path));
  emit catalogueOpened();
  return true;
}

HRESULT CBrowserDoc::ReadTimeStamp(uint32_t* stamp) const {
  Ref<ICatalogueChanges> changes;
  if (!database_ || FAILED(database_.As(IID_ICatalogueChanges, &changes))) return E_NOINTERFACE;
  return changes->GetTimeStamp(stamp);
}

QString CBrowserDoc::FileTitle() const {
  return QFileInfo(QString::fromStdString(path_)).completeBaseName();
}

bool CBrowserDoc::DeleteDisc(uint32_t disc) {
  if (read_only_) {
    ShowMessage(ReadOnlyRefusal(), MessageKind::kWarning);
    return false;
  }
  DeletedDisc kept;
  bool whole = false;
  HRESULT hr = E_UNEXPECTED;
  if (database_ && SUCCEEDED(database_->Lock())) {
    // A record that cannot be read is deleted all the same, without undo.
    whole = ReadWholeDisc(database_.Get(), disc, &kept);
    hr = database_->DeleteRecord(kRecordKindDisc, disc);
    database_->Unlock();
  }
  if (FAILED(hr)) {
    ShowMessage("Error deleting record.", MessageKind::kError);
    return false;
  }
  watch_.Rebase();
  if (whole) deleted_.Keep(std::move(kept));
  emit discDeleted(disc);
  emit undoChanged();
  return true;
}

bool CBrowserDoc::UndoDelete() {
  if (!database_ || deleted_.empty()) return false;
  const uint32_t disc = deleted_.last().id;
  HRESULT hr = database_->Lock();
  if (SUCCEEDED(hr)) {
    hr = PutDiscBack(database_.Get(), deleted_.last());
    database_->Unlock();
  }
  if (hr == E_ACCESSDENIED) {
    ShowMessage("The disc cannot be put back: the catalogue holds a disc with the same id again.",
                MessageKind::kWarning);
    return false;
  }
  if (FAILED(hr)) {
    ShowMessage("Error restoring record.", MessageKind::kError);
    return false;
  }
  deleted_.DropLast();
  watch_.Rebase();
  emit discRestored(disc);
  emit undoChanged();
  return true;
}

void CBrowserDoc::RunSheet(uint32_t disc, int track) {
  if (!database_) return;
  Ref<ICatalogueRecord> record;
  if (FAILED(database_->OpenRecord(kRecordKindDisc, disc, 0, record.Put())) || !record) return;
  BusyGate::Scope busy(&busy_);
  if (sheet_runner_) sheet_runner_(record.Get(), disc, track);
}

void CBrowserDoc::ShowDiscProperties(uint32_t disc) { RunSheet(disc, -1); }

void CBrowserDoc::ShowTrackProperties(uint32_t disc, int track) { RunSheet(disc, track); }

void CBrowserDoc::ShowNewDiscProperties(ICatalogueRecord* record, uint32_t disc) {
  if (database_ && record && sheet_runner_) sheet_runner_(record, disc, -1);
}

QStringList CBrowserDoc::FillFromLookup(const std::string& field) {
  QStringList texts;
  if (!database_) return texts;
  emit statusText(QStringLiteral("Building index..."));
  std::u16string wide = vantrel::text::Utf8ToUtf16(field);
  const OLECHAR* names[] = {wide.c_str()};
  uint32_t count = 0;
  VARIANT* values = nullptr;
  if (SUCCEEDED(database_->GetLookup(kRecordKindDisc, 0, 1, names, &count, &values, nullptr)) &&
      values) {
    for (uint32_t i = 0; i < count; ++i) {
      std::string text;
      if (LookupValueText(values[i], &text)) texts << QString::fromStdString(text);
      VariantClear(&values[i]);
    }
    CoTaskMemFree(values);
  }
  emit statusText(QStringLiteral("Ready"));
  return texts;
}

}  // namespace rekkaapp
