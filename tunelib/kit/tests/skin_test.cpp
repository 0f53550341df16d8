// The skin: its tint, where it is found, what a broken one does, and that
// the pattern continues from a sheet into its pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QProxyStyle>
#include <QPushButton>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "platform/registry/registry.h"
#include "tunelib/kit/skin/bkgnd_dialog.h"
#include "tunelib/kit/skin/bkgnd_property_page.h"
#include "tunelib/kit/skin/bkgnd_property_sheet.h"
#include "tunelib/kit/skin/caption_hook.h"
#include "tunelib/kit/skin/skin_bitmap.h"
#include "tunelib/kit/skin/skin_settings.h"

namespace {

TEST(SkinTint, PlacesEachGreyBetweenShadowAndHighlight) {
  struct Case {
    QColor pixel, shadow, highlight, expected;
  } cases[] = {
      // White falls one step short of a full-range highlight.
      {Qt::white, QColor(128, 128, 128), Qt::white, QColor(254, 254, 254)},
      {Qt::black, QColor(128, 128, 128), Qt::white, QColor(128, 128, 128)},
      {QColor(30, 60, 90), QColor(128, 128, 128), Qt::white, QColor(157, 157, 157)},
      // Falling components truncate towards zero.
      {Qt::white, QColor(0, 100, 200), QColor(255, 50, 0), QColor(254, 51, 1)},
  };
  for (const Case& c : cases) {
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(c.pixel);
    EXPECT_EQ(QColor(TintSkin(one, c.shadow, c.highlight).pixel(0, 0)), c.expected) << c.pixel.name().toStdString();
  }
}

class SkinnedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The configuration folder, without the skin that ships beside the
    // programs (and so beside this test).
    qputenv("VANTREL_CONFIG_DIR", dir_.path().toLocal8Bit());
    SetSkinFolders({QString::fromStdString(vantrel::registry::ConfigDir())});
    SetSkinEnabled(true);
  }
  void TearDown() override {
    SetSkinEnabled(false);
    SetSkinFolders({});
    qunsetenv("VANTREL_CONFIG_DIR");
  }
  QString SkinPath() const { return dir_.filePath("SKIN.BMP"); }

  // 7 x 5 pixels, every one a different grey, so that a position in the
  // pattern can be told from its colour.
  QImage WriteSkin() {
    QImage skin(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) skin.setPixel(x, y, qRgb(10 + 30 * x + 5 * y, 10 + 30 * x + 5 * y, 10 + 30 * x + 5 * y));
    }
    EXPECT_TRUE(skin.save(SkinPath(), "BMP"));
    return skin;
  }

  static QImage Tinted(const QImage& skin, const QPalette& palette) {
    return TintSkin(skin, palette.color(QPalette::Dark), palette.color(QPalette::Light));
  }

  QTemporaryDir dir_;
};

TEST_F(SkinnedWindowTest, BrokenOrMissingSkinLeavesTheStandardLook) {
  SetSkinEnabled(false);
  CBkgndDialog plain;
  plain.resize(60, 40);
  const QImage standard = plain.grab().toImage();
  SetSkinEnabled(true);

  QByteArray good;
  WriteSkin();
  {
    QFile f(SkinPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    good = f.readAll();
  }
  QByteArray huge = good;  // 100000 x 100000 in the header
  huge[18] = huge[22] = char(0xA0);
  huge[19] = huge[23] = char(0x86);
  huge[20] = huge[24] = 0x01;
  struct Case {
    const char* name;
    QByteArray bytes;
    bool present;
  } cases[] = {{"missing", {}, false},          {"empty", {}, true},
               {"truncated", good.left(40), true}, {"not a bitmap", "BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", true},
               {"absurd size", huge, true}};
  for (const Case& c : cases) {
    QFile::remove(SkinPath());
    if (c.present) {
      QFile f(SkinPath());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.bytes);
    }
    CBkgndDialog dialog;
    dialog.resize(60, 40);
    EXPECT_EQ(dialog.grab().toImage(), standard) << c.name;
  }
}

TEST_F(SkinnedWindowTest, DialogTilesTheTintedSkinAndRetintsOnPaletteChange) {
  const QImage skin = WriteSkin();
  CBkgndDialog dialog;
  dialog.resize(50, 30);
  QImage tinted = Tinted(skin, dialog.palette());
  QImage shot = dialog.grab().toImage();
  for (QPoint p : {QPoint(0, kCaptionBand), QPoint(8, 6), QPoint(20, 12), QPoint(49, 29)}) {  // below the band
    EXPECT_EQ(shot.pixel(p), tinted.pixel(p.x() % 7, p.y() % 5)) << p.x() << "," << p.y();
  }

  QPalette other = dialog.palette();
  other.setColor(QPalette::Dark, QColor(90, 0, 0));
  other.setColor(QPalette::Light, QColor(250, 200, 0));
  dialog.setPalette(other);
  QImage retinted = Tinted(skin, other);
  EXPECT_EQ(dialog.grab().toImage().pixel(20, 12), retinted.pixel(20 % 7, 12 % 5));
  EXPECT_NE(retinted.pixel(6, 2), tinted.pixel(6, 2));
}

TEST_F(SkinnedWindowTest, PatternContinuesFromTheSheetIntoItsPages) {
  const QImage skin = WriteSkin();
  CBkgndPropertySheet sheet("Options");
  auto* page = new CBkgndPropertyPage("General");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("Some setting"));
  layout->addStretch();
  sheet.AddPage(page);
  sheet.AddPage(new CBkgndPropertyPage("Other"));
  sheet.resize(300, 220);
  sheet.show();
  QImage tinted = Tinted(skin, sheet.palette());
  QImage shot = sheet.grab().toImage();
  // Near the bottom right of the page, where the label is not.
  QPoint inside = page->mapTo(&sheet, QPoint(page->width() - 5, page->height() - 5));
  EXPECT_EQ(shot.pixel(inside), tinted.pixel(inside.x() % 7, inside.y() % 5));
  EXPECT_EQ(shot.pixel(1, kCaptionBand + 1), tinted.pixel(1, (kCaptionBand + 1) % 5));
}

TEST(PropertySheet, PagesDecideAboutLeavingAndApplying) {
  struct Page : CBkgndPropertyPage {
    using CBkgndPropertyPage::CBkgndPropertyPage;
    bool may_leave = true;
    int ok = 0, applied = 0, cancelled = 0;
    bool OnKillActive() override { return may_leave; }
    void OnOK() override { ++ok; }
    bool OnApply() override { return ++applied > 0; }
    void OnCancel() override { ++cancelled; }
  };
  CBkgndPropertySheet sheet("Sheet");
  auto* first = new Page("First");
  auto* second = new Page("Second");
  sheet.AddPage(first);
  sheet.AddPage(second);
  auto* apply = sheet.GetButtons()->button(QDialogButtonBox::Apply);
  EXPECT_FALSE(apply->isEnabled());
  second->SetModified();
  EXPECT_TRUE(apply->isEnabled());
  apply->click();
  EXPECT_EQ(second->applied, 1);
  EXPECT_EQ(first->applied, 0);
  EXPECT_FALSE(apply->isEnabled());

  first->may_leave = false;  // a value on the shown page is not valid
  EXPECT_FALSE(sheet.SetActivePage(1));
  sheet.accept();
  EXPECT_EQ(first->ok, 0);
  first->may_leave = true;
  sheet.accept();
  EXPECT_EQ(first->ok, 1);
  EXPECT_EQ(second->ok, 1);
  sheet.reject();
  EXPECT_EQ(second->cancelled, 1);
}

TEST(CaptionHook, GivesEveryDialogTheBandWhileInstalledAndEnabled) {
  const QColor green(0, 200, 0);
  SetCaptionColors(green, green, green, green);
  auto top_left = [] {
    QMessageBox box(QMessageBox::Information, "Tunebay", "A message");
    box.show();
    return QColor(box.grab().toImage().pixel(2, 2));
  };
  EXPECT_NE(top_left(), green);
  InstallDialogHook(true);
  InstallDialogHook(true);  // a second install changes nothing
  EXPECT_EQ(top_left(), green);
  EnableCustomCaptions(false);
  EXPECT_NE(top_left(), green);
  EnableCustomCaptions(true);
  InstallDialogHook(false);
  EXPECT_FALSE(IsDialogHookInstalled());
  EXPECT_NE(top_left(), green);
  SetCaptionColors(Qt::black, Qt::black, Qt::black, Qt::black);
}

// With the settings' default colours the band is the window palette's: on a
// dark desktop it runs from the highlight into the dark ground, never to a
// light colour.
TEST(CaptionHook, TheDefaultBandTakesTheDarkPalettesHighlightAndGround) {
  const QPalette before = QApplication::palette();
  QPalette dark(QColor(53, 53, 53));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  QApplication::setPalette(dark);
  InstallDialogHook(true);
  {
    QMessageBox box(QMessageBox::Information, "Tunebay", "A message");
    box.show();
    QApplication::setActiveWindow(&box);
    const QImage shot = box.grab().toImage();
    const QColor h = dark.color(QPalette::Highlight), w = dark.color(QPalette::Window);
    const QColor start(shot.pixel(0, 2)), end(shot.pixel(shot.width() - 1, 2));
    EXPECT_EQ(start, h);
    EXPECT_NEAR(end.red(), (h.red() + w.red()) / 2, 2);
    EXPECT_NEAR(end.green(), (h.green() + w.green()) / 2, 2);
    EXPECT_NEAR(end.blue(), (h.blue() + w.blue()) / 2, 2);
    EXPECT_LT(end.lightness(), h.lightness()) << "the band fades into the dark window";
  }
  InstallDialogHook(false);
  QApplication::setPalette(before);
}

// On a desktop whose style puts pictures on dialog buttons, a dialog's
// standard buttons show the icon theme's picture, or none where the theme
// has none, never the toolkit's own small pictures.
TEST(CaptionHook, StandardButtonsShowTheThemesPictureOrNone) {
  class ButtonsWithIcons : public QProxyStyle {
   public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
      if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
      return QProxyStyle::styleHint(hint, option, widget, data);
    }
  };
  QTemporaryDir themes;
  ASSERT_TRUE(QDir().mkpath(themes.path() + "/plain/16x16/actions"));
  QFile index(themes.path() + "/plain/index.theme");
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  index.write("[Icon Theme]\nName=Plain\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Threshold\n");
  index.close();
  QImage cancel(16, 16, QImage::Format_ARGB32);
  cancel.fill(QColor(255, 0, 255));
  ASSERT_TRUE(cancel.save(themes.path() + "/plain/16x16/actions/dialog-cancel.png"));  // no dialog-ok
  const QStringList paths = QIcon::themeSearchPaths();
  const QString theme = QIcon::themeName();
  QIcon::setThemeSearchPaths({themes.path()});
  QIcon::setThemeName("plain");
  auto* style = new ButtonsWithIcons;
  QDialog dialog;
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->setStyle(style);
  buttons->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  ASSERT_FALSE(buttons->button(QDialogButtonBox::Ok)->icon().isNull()) << "the style gives the buttons pictures";
  InstallDialogHook(true);
  dialog.show();
  EXPECT_TRUE(buttons->button(QDialogButtonBox::Ok)->icon().isNull());
  const QImage shown = buttons->button(QDialogButtonBox::Cancel)->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(shown.pixelColor(8, 8), QColor(255, 0, 255)) << "the theme's picture";
  dialog.hide();
  InstallDialogHook(false);
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(theme);
  delete style;
}

}  // namespace
