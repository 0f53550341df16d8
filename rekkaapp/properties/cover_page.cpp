#include "rekkaapp/properties/cover_page.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/com/task_memory.h"
#include "rekkaapp/app/user_message.h"
#include "tunelib/kit/pictures/picture_library.h"
#include "ui_cover_page.h"

namespace rekkaapp {

namespace {

constexpr char16_t kCover[] = u"cover";
constexpr char kCannotRead[] =
    "Error reading JPEG format.\nFile may be corrupt or used by another application.";
constexpr char kTooLarge[] =
    "This picture is too large to load.\n"
    "It cannot be decoded within the memory set aside for a picture (512 MB).";

// A picture from JPEG bytes, through a temporary file as the library wants.
QImage DecodeBytes(const QByteArray& bytes) {
  QTemporaryFile file;
  if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return {};
  file.close();
  return CPictureLibrary().DecodeJpegFile(file.fileName());
}

}  // namespace

CCoverPage::CCoverPage(const SheetContext* context, QWidget* parent)
    : CRecordPage("Cover", context, parent), ui_(std::make_unique<Ui::CoverPage>()) {
  ui_->setupUi(this);
  ui_->picture->SetFit(true);
  ui_->picture->setAccessibleName(QStringLiteral("Cover"));
  connect(ui_->load, &QPushButton::clicked, this, &CCoverPage::ChooseFile);
  connect(ui_->clear, &QPushButton::clicked, this, &CCoverPage::Clear);
}

CCoverPage::~CCoverPage() = default;

void CCoverPage::Show(const QImage& picture) {
  picture_ = picture;
  ui_->picture->SetBitmap(picture_);
}

void CCoverPage::Load() {
  Show(QImage());
  changed_ = false;
  uint32_t count = 0;
  void* bytes_out = nullptr;
  if (SUCCEEDED(context().record->GetBinary(kCover, &count, &bytes_out)) && bytes_out) {
    QByteArray bytes(static_cast<const char*>(bytes_out), static_cast<qsizetype>(count));
    CoTaskMemFree(bytes_out);
    Show(DecodeBytes(bytes));
  }
}

void CCoverPage::ChooseFile() {
  QFileDialog dialog(this, "Load", QString(), "JPEG Files (*.jpg *.jpeg)");
  dialog.setObjectName("coverFile");
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    LoadFile(dialog.selectedFiles().first());
  }
}

bool CCoverPage::LoadFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != "jpg" && suffix != "jpeg") {
    ShowMessage("This format is not supported.", MessageKind::kWarning);
    return false;
  }
  CPictureLibrary::Problem problem = CPictureLibrary::Problem::kDamaged;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QImage picture = CPictureLibrary().DecodeJpegFile(path, &problem);
  QApplication::restoreOverrideCursor();
  if (picture.isNull()) {
    ShowMessage(problem == CPictureLibrary::Problem::kTooLarge ? kTooLarge : kCannotRead,
                MessageKind::kWarning);
    return false;
  }
  Show(picture);
  changed_ = true;
  return true;
}

void CCoverPage::Clear() {
  Show(QImage());
  changed_ = true;
}

void CCoverPage::Store() {
  if (!changed_) return;
  if (picture_.isNull()) {
    context().record->DeleteBinary(kCover);
    changed_ = false;
    return;
  }
  QTemporaryFile file;
  if (!file.open()) return;
  file.close();
  if (!CPictureLibrary().WriteJpegFile(picture_, file.fileName())) return;  // the old cover stays
  QFile written(file.fileName());
  if (!written.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = written.readAll();
  if (SUCCEEDED(context().record->PutBinary(kCover, bytes.constData(),
                                            static_cast<uint32_t>(bytes.size())))) {
    changed_ = false;
  }
}

}  // namespace rekkaapp
