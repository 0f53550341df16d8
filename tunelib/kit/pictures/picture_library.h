// CPictureLibrary: the picture library tuneres (tuneres/tuneres.h), loaded by
// its file name for as long as the object lives: make one where a picture is
// needed, take the pictures, let it go. The library is looked for beside the
// program, then in the installed library folder. A missing library, a missing
// entry or a failed call all give a null QImage (or false): the callers go
// on without the picture.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class CPictureLibrary {
 public:
  // Picture ids of the library's own pictures.
  enum Picture { kLogo = 105, kLogoMask = 106, kConnecting = 112 };
  static constexpr const char* kFileName = "libtuneres.so";

  CPictureLibrary();
  ~CPictureLibrary();
  CPictureLibrary(const CPictureLibrary&) = delete;
  CPictureLibrary& operator=(const CPictureLibrary&) = delete;

  bool IsLoaded() const { return handle_ != nullptr; }

  // Why entry 1 gave no picture.
  enum class Problem { kNone, kUnreadable, kDamaged, kTooLarge };

  // Entry 1: a JPEG file as an RGB32 image; a large one scaled down by the
  // library. problem (may be null) tells why there is none; a library
  // without the reasons, or none at all, gives kDamaged.
  QImage DecodeJpegFile(const QString& path, Problem* problem = nullptr) const;
  // Entry 2: true when the image was written to path as a JPEG file.
  bool WriteJpegFile(const QImage& image, const QString& path) const;
  // Entry 3: one of the library's own pictures.
  QImage DecodeResource(int id) const;

  // The folders searched, in order. SetSearchFolders replaces them for the
  // whole process (tests point it at an empty folder to run without the
  // library); an empty list restores the default places.
  static QStringList SearchFolders();
  static void SetSearchFolders(const QStringList& folders);

 private:
  void* Entry(const char* name) const;

  void* handle_ = nullptr;
};
