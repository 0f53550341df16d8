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
  connect(&watch_, &CatalogueWatch::changedOutside, this, &CBrowserDoc::changedOutside);
}

CBrowserDoc::~CBrowserDoc() { ClearContents(); }

void CBrowserDoc::ClearContents() {
  watch_.Watch({});
  if (database_) {
    database_->Close();
    database_.Reset();
  }
  path_.clear();
}

bool CBrowserDoc::OpenDocument(const std::string& path, bool create) {
  ClearContents();
  Ref<ICatalogue> db;
  if (FAILED(factory_(&db)) || !db) {
    ShowMessage("Error creating database manager object.", MessageKind::kError);
    return false;
  }
  std::u16string wide = vantrel::text::Utf8ToUtf16(path);
  if (create) {
    if (FAILED(db->Create(wide.c_str()))) {
      ShowMessage("Error creating database: " + path, MessageKind::kError);
      return false;
    }
  } else if (FAILED(db->Open(path.empty() ? nullptr : wide.c_str(), 0))) {
    ShowMessage("Error opening database: " + path, MessageKind::kError);
    return false;
  }
  database_ = std::move(db);
  path_ = path;
  watch_.Watch(QString::fromStdString(path));
  emit catalogueOpened();
  return true;
}

QString CBrowserDoc::FileTitle() const {
  return QFileInfo(QString::fromStdString(path_)).completeBaseName();
}

bool CBrowserDoc::DeleteDisc(uint32_t disc) {
  if (!database_ || FAILED(database_->DeleteRecord(kRecordKindDisc, disc))) {
    ShowMessage("Error deleting record.", MessageKind::kError);
    return false;
  }
  watch_.Rebase();
  emit discDeleted(disc);
  return true;
}

void CBrowserDoc::RunSheet(uint32_t disc, int track) {
  if (!database_) return;
  Ref<ICatalogueRecord> record;
  if (FAILED(database_->OpenRecord(kRecordKindDisc, disc, 0, record.Put())) || !record) return;
  if (sheet_runner_) sheet_runner_(record.Get(), disc, track);
}

void CBrowserDoc::ShowDiscProperties(uint32_t disc) { RunSheet(disc, -1); }

void CBrowserDoc::ShowTrackProperties(uint32_t disc, int track) { RunSheet(disc, track); }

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
