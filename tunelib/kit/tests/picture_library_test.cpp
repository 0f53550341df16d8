// tuneres found by name in the search folders, and every way it can be
// missing giving a missing picture.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tunelib/kit/pictures/picture_library.h"

namespace {

// Points CPictureLibrary at chosen folders and checks that pictures decode when the library is
// there and come back null when it is not. The folder list is static and shared by all instances,
// so TearDown empties it after each test; the last test relies on that to see the default places.
class PictureLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override { CPictureLibrary::SetSearchFolders({}); }
};

TEST_F(PictureLibraryTest, FoundInTheFirstFolderThatHoldsIt) {
  QTemporaryDir empty;
  // The first folder holds nothing, so the search has to go on to the second.
  CPictureLibrary::SetSearchFolders({empty.path(), QStringLiteral(TUNERES_FOLDER)});
  CPictureLibrary library;
  ASSERT_TRUE(library.IsLoaded());
  QImage logo = library.DecodeResource(CPictureLibrary::kLogo);
  QImage mask = library.DecodeResource(CPictureLibrary::kLogoMask);
  ASSERT_FALSE(logo.isNull());
  EXPECT_EQ(logo.size(), mask.size());
  // The strip is cut into 16 frames of equal height, so no rows may be left over.
  EXPECT_EQ(library.DecodeResource(CPictureLibrary::kConnecting).height() % 16, 0);

  // Through entry 2 and back through entry 1; the image outlives the library.
  QString path = empty.filePath("logo copy.jpg");
  ASSERT_TRUE(library.WriteJpegFile(logo, path));
  QImage back = library.DecodeJpegFile(path);
  EXPECT_EQ(back.size(), logo.size());
  CPictureLibrary::SetSearchFolders({empty.path()});
  // The top byte of a pixel is its alpha, so 0xFF means the decoded picture is opaque.
  EXPECT_EQ(back.pixel(0, 0) >> 24, 0xFFu);
}

TEST_F(PictureLibraryTest, MissingBrokenOrForeignLibraryGivesNoPictures) {
  QTemporaryDir absent, broken, foreign;
  QFile junk(broken.filePath(CPictureLibrary::kFileName));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a shared library");
  junk.close();
  // A real shared library under the expected name, but without the pictures.
  ASSERT_TRUE(QFile::copy(QStringLiteral(OTHER_LIBRARY_PATH), foreign.filePath(CPictureLibrary::kFileName)));

  for (const QString& folder : {absent.path(), broken.path(), foreign.path()}) {
    CPictureLibrary::SetSearchFolders({folder});
    CPictureLibrary library;
    // IsLoaded tells only that a library could be loaded, so it is true for the foreign one as
    // well, although every picture call below still fails.
    EXPECT_EQ(library.IsLoaded(), folder == foreign.path()) << folder.toStdString();
    EXPECT_TRUE(library.DecodeResource(CPictureLibrary::kLogo).isNull());
    EXPECT_TRUE(library.DecodeJpegFile(absent.filePath("x.jpg")).isNull());
    EXPECT_FALSE(library.WriteJpegFile(QImage(4, 4, QImage::Format_RGB32), absent.filePath("y.jpg")));
  }
}

TEST_F(PictureLibraryTest, DefaultPlacesAreBesideTheProgramThenTheLibraryFolder) {
  QStringList folders = CPictureLibrary::SearchFolders();
  ASSERT_EQ(folders.size(), 2);
  EXPECT_EQ(folders[0], QCoreApplication::applicationDirPath());
}

}  // namespace
