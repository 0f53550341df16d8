#include "tunelib/kit/pictures/picture_library.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>

#include "tuneres/tuneres.h"

namespace {

// Set only by SetSearchFolders on the user-interface thread.
QStringList& FolderOverride() {
  static QStringList folders;
  return folders;
}

QString ProgramFolder() {
  if (QCoreApplication::instance() != nullptr) return QCoreApplication::applicationDirPath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// The library's picture as a QImage that frees the block when the last copy
// of the image goes.
QImage Adopt(TuneresPicture* picture) {
  if (picture == nullptr) return {};
  QImage image(reinterpret_cast<uchar*>(picture->pixels), picture->width, picture->height,
               picture->stride, QImage::Format_RGB32, [](void* block) { std::free(block); }, picture);
  if (image.isNull()) std::free(picture);
  return image;
}

}  // namespace

CPictureLibrary::CPictureLibrary() {
  for (const QString& folder : SearchFolders()) {
    QString path = QDir(folder).filePath(QString::fromLatin1(kFileName));
    if (!QFileInfo::exists(path)) continue;
    handle_ = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) return;
  }
}

CPictureLibrary::~CPictureLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

QStringList CPictureLibrary::SearchFolders() {
  if (!FolderOverride().isEmpty()) return FolderOverride();
  return {ProgramFolder(), QStringLiteral(VANTREL_INSTALL_LIBDIR)};
}

void CPictureLibrary::SetSearchFolders(const QStringList& folders) { FolderOverride() = folders; }

void* CPictureLibrary::Entry(const char* name) const {
  return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

QImage CPictureLibrary::DecodeJpegFile(const QString& path, Problem* problem) const {
  if (problem != nullptr) *problem = Problem::kDamaged;
  const QByteArray name = QFile::encodeName(path);
  if (auto why = reinterpret_cast<decltype(&TuneresDecodeJpegFileWhy)>(Entry("TuneresDecodeJpegFileWhy"))) {
    int32_t code = TUNERES_DAMAGED;
    QImage image = Adopt(why(name.constData(), nullptr, nullptr, &code));
    if (problem != nullptr) {
      *problem = code == TUNERES_DECODED     ? Problem::kNone
                 : code == TUNERES_UNREADABLE ? Problem::kUnreadable
                 : code == TUNERES_TOO_LARGE  ? Problem::kTooLarge
                                              : Problem::kDamaged;
    }
    return image;
  }
  auto decode = reinterpret_cast<decltype(&TuneresDecodeJpegFile)>(Entry("TuneresDecodeJpegFile"));
  if (decode == nullptr) return {};
  QImage image = Adopt(decode(name.constData(), nullptr, nullptr));
  if (problem != nullptr && !image.isNull()) *problem = Problem::kNone;
  return image;
}

bool CPictureLibrary::WriteJpegFile(const QImage& image, const QString& path) const {
  auto write = reinterpret_cast<decltype(&TuneresWriteJpegFile)>(Entry("TuneresWriteJpegFile"));
  if (write == nullptr || image.isNull()) return false;
  QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  TuneresPicture picture{rgb.width(), rgb.height(), static_cast<int32_t>(rgb.bytesPerLine()),
                         reinterpret_cast<uint32_t*>(rgb.bits())};
  return write(&picture, QFile::encodeName(path).constData()) != 0;
}

QImage CPictureLibrary::DecodeResource(int id) const {
  auto decode =
      reinterpret_cast<decltype(&TuneresDecodeJpegResource)>(Entry("TuneresDecodeJpegResource"));
  if (decode == nullptr) return {};
  return Adopt(decode("JPEG", id, nullptr, nullptr));
}
