// The About box with and without the picture library.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tunelib/kit/controls/bkgnd_controls.h"
#include "tunelib/kit/links/about_box.h"
#include "tunelib/kit/links/hyper_link.h"
#include "tunelib/kit/pictures/picture_library.h"
#include "tunelib/kit/skin/bkgnd_dialog.h"
#include "vantrel_version.h"

namespace {

QLabel* IconOf(QWidget* box) {
  for (QLabel* label : box->findChildren<QLabel*>()) {
    if (!qobject_cast<CHyperLink*>(label) && !qobject_cast<CBkgndStatic*>(label)) return label;
  }
  return nullptr;
}

TEST(AboutBox, ShowsVersionAndLinks) {
  std::unique_ptr<CBkgndDialog> box(CreateAboutBox());
  EXPECT_EQ(box->windowTitle(), "About Tunebay");
  QStringList texts;
  for (CBkgndStatic* label : box->findChildren<CBkgndStatic*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Tunebay Version %1.%2.%3.%4")
                                 .arg(VANTREL_VERSION_MAJOR)
                                 .arg(VANTREL_VERSION_MINOR)
                                 .arg(VANTREL_VERSION_PATCH)
                                 .arg(VANTREL_VERSION_TWEAK)))
      << texts.join('|').toStdString();
  QStringList links;
  for (CHyperLink* link : box->findChildren<CHyperLink*>()) links << link->text() + " " + link->GetAddress();
  EXPECT_EQ(links, (QStringList{"tunebay@vantrel.example mailto:tunebay@vantrel.example",
                                "Tunebay home page https://www.vantrel.example/tunebay/",
                                "CDDB Project home page https://gnudb.org/",
                                "International Lyrics Server home page https://lyrics.vantrel.example/"}));
}

TEST(AboutBox, DoesWithoutItsIconWhenThePictureLibraryIsMissing) {
  QTemporaryDir empty;
  CPictureLibrary::SetSearchFolders({empty.path()});
  std::unique_ptr<CBkgndDialog> without(CreateAboutBox());
  CPictureLibrary::SetSearchFolders({});
  std::unique_ptr<CBkgndDialog> with(CreateAboutBox());
  ASSERT_NE(IconOf(without.get()), nullptr);
  EXPECT_TRUE(IconOf(without.get())->pixmap().isNull());
  EXPECT_FALSE(IconOf(with.get())->pixmap().isNull());  // tuneres lies beside the test
  without->show();
  EXPECT_FALSE(without->grab().isNull());
}

}  // namespace
