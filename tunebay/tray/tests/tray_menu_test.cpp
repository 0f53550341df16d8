// The tray menu as it is drawn: every item wide enough for its own text
// wherever the longest one sits, long titles in the second font, the right
// column, the bold default item; the menu, its banner and its one-grey
// pictures in the desktop palette's colours; the pictures from the icon
// theme. Also run with QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>

#include "tunebay/tray/command_pictures.h"
#include "tunebay/tray/command_table.h"
#include "tunebay/tray/tray_menu.h"

namespace tunebay::tray {
namespace {

// The menu with QMenu's own description of an item, as its painting uses it.
class ProbeMenu : public CTrayMenu {
 public:
  using CTrayMenu::initStyleOption;
};

MenuItem Item(std::vector<std::string> pieces, bool is_default = false) {
  MenuItem item;
  item.id = 1;
  item.pieces = std::move(pieces);
  item.is_default = is_default;
  return item;
}

// The columns of an image that hold anything but the ground colour.
std::vector<int> InkColumns(const QImage& image, QColor ground) {
  std::vector<int> columns;
  for (int x = 0; x < image.width(); ++x) {
    for (int y = 0; y < image.height(); ++y) {
      if (image.pixelColor(x, y) != ground) {
        columns.push_back(x);
        break;
      }
    }
  }
  return columns;
}

QImage Column(const QImage& image, int x) { return image.copy(x, 0, 1, image.height()); }

constexpr int kExtra = 300;  // how much wider the unconstrained drawing is

// Draws the item once in the width the menu gave it and once far wider, and
// checks that the narrow one shows everything the wide one does: the text
// (up to the tab) as it is, the right column moved along, nothing over the
// other.
void ExpectWholeText(ProbeMenu& menu, QAction* action) {
  QStyleOptionMenuItem option;
  menu.initStyleOption(&option, action);
  const QRect item = menu.actionGeometry(action);
  const qreal ratio = menu.devicePixelRatioF();
  auto draw = [&](int width) {
    QImage image((QSizeF(width, item.height()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    option.rect = QRect(0, 0, width, item.height());
    menu.style()->drawControl(QStyle::CE_MenuItem, &option, &p, &menu);
    return image;
  };
  const QImage shown = menu.grab(item).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage wide = draw(item.width() + kExtra);
  ASSERT_EQ(shown, draw(item.width()).copy(0, 0, shown.width(), shown.height())) << "the menu paints the item so";
  const QColor ground = option.palette.color(QPalette::Window);
  const std::vector<int> ink = InkColumns(wide, ground);
  ASSERT_FALSE(ink.empty());
  // The wide drawing's ink: the text, and after the one wide gap the right
  // column, which in the narrow drawing stands kExtra further left.
  const int shift = qRound(kExtra * ratio);
  const std::string text = action->text().toStdString();
  int left_end = ink.back();
  for (size_t i = 1; i < ink.size(); ++i) {
    if (ink[i] - ink[i - 1] > shift / 2) left_end = ink[i - 1];
  }
  for (int x : ink) {
    if (x <= left_end) {
      ASSERT_LT(x, shown.width()) << text << ": clipped at " << shown.width() << " of " << left_end + 1;
      ASSERT_EQ(Column(shown, x), Column(wide, x)) << text << ": column " << x;
    } else {
      ASSERT_GT(x - shift, left_end + 4) << text << ": the right column runs into the text";
      ASSERT_EQ(Column(shown, x - shift), Column(wide, x)) << text << ": right column at " << x;
    }
  }
}

TEST(TrayMenuWidths, EveryItemFitsItsOwnTextWhereverTheLongestSits) {
  const std::string long_title = "A Very Long Title Of A Track That Goes On And On (Extended Mix)";
  const std::vector<MenuItem> items = {
      Item({"&Play"}),
      Item({"&Stop"}, true),
      Item({"12. ", long_title, "\t12:34"}),
      Item({"Find \"", long_title, "\" by ", "Somebody Else Entirely"}),
      Item({"Wide &Menu Text Without Any Titles At All In It, Bold"}, true),
  };
  for (size_t longest = 2; longest < items.size(); ++longest) {
    // The longest first, in the middle and last.
    for (int place : {0, 1, 2}) {
      std::vector<MenuItem> shape = {items[0], items[1]};
      shape.insert(shape.begin() + place, items[longest]);
      ProbeMenu menu;
      menu.Fill(shape, true);
      menu.popup(QPoint(20, 20));
      for (QAction* action : menu.actions()) ExpectWholeText(menu, action);
      menu.hide();
    }
  }
}

QPalette DarkPalette() {
  QPalette dark(QColor(53, 53, 53));
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

// The menu takes the desktop's palette (its own style has a palette of its
// own): a dark desktop gets a dark menu with a banner of its highlight, a
// light one no black banner.
TEST(TrayMenuLooks, TheMenuAndItsBannerAreInTheDesktopsPalette) {
  const QPalette before = QApplication::palette();
  const QPalette dark = DarkPalette();
  QPalette light(QColor(239, 239, 239));
  light.setColor(QPalette::Highlight, QColor(61, 174, 233));
  light.setColor(QPalette::HighlightedText, Qt::white);
  for (const QPalette& palette : {light, dark}) {
    QApplication::setPalette(palette);
    ProbeMenu menu;
    std::vector<MenuItem> shape;
    for (int i = 0; i < 14; ++i) shape.push_back(Item({"Item " + std::to_string(i)}));
    menu.Fill(shape, true);
    menu.popup(QPoint(20, 20));
    const QImage shot = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = menu.devicePixelRatioF();
    const int frame = menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &menu);
    const QRect item = menu.actionGeometry(menu.actions().front());
    const QPoint ground((item.right() - 2) * ratio, item.center().y() * ratio);
    EXPECT_EQ(shot.pixelColor(ground), palette.color(QPalette::Window)) << "the items' ground";
    const QColor highlight = palette.color(QPalette::Highlight);
    const int bottom = qRound((menu.height() - frame - 1) * ratio);
    EXPECT_EQ(shot.pixelColor(qRound((frame + 1) * ratio), bottom), highlight);
    EXPECT_EQ(shot.pixelColor(qRound((frame + 1) * ratio), qRound((frame + 1) * ratio)), BannerTop(palette));
    int text = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = qRound(frame * ratio); x < qRound((frame + 22) * ratio); ++x) {
        ASSERT_NE(shot.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
        text += shot.pixelColor(x, y) == palette.color(QPalette::HighlightedText);
      }
    }
    EXPECT_GT(text, 20) << "the name in the highlighted text colour";
    menu.hide();
  }
  QApplication::setPalette(before);
}

// A picture of one grey (a theme's symbolic icon, our ink-only ones) is
// drawn in the text colour, so that it reads on a dark and on a light menu;
// a coloured one stays as it is.
TEST(TrayMenuLooks, PicturesWithoutColourAreDrawnInTheTextColour) {
  const QPalette before = QApplication::palette();
  QPalette light(QColor(239, 239, 239));
  light.setColor(QPalette::Text, Qt::black);
  auto solid = [](QColor colour) {
    QPixmap square(16, 16);
    square.fill(colour);
    return QIcon(square);
  };
  const QColor green(30, 150, 60);
  for (const QPalette& palette : {light, DarkPalette()}) {
    QApplication::setPalette(palette);
    ProbeMenu menu;
    QPixmap sheet(16, 16);  // white paper with a light grey edge: not a shape
    sheet.fill(Qt::white);
    QPainter paper(&sheet);
    paper.setPen(QColor(213, 211, 207));
    paper.drawRect(0, 0, 15, 15);
    paper.end();
    menu.Fill({Item({"&Stop"}), Item({"&Track"}), Item({"&Lyrics"})}, false);
    menu.actions()[0]->setIcon(solid(QColor(30, 34, 44)));  // ink on a dark menu
    menu.actions()[1]->setIcon(solid(green));
    menu.actions()[2]->setIcon(QIcon(sheet));
    menu.popup(QPoint(20, 20));
    const QImage shot = menu.grab().toImage();
    const qreal ratio = menu.devicePixelRatioF();
    auto picture_middle = [&](int i) {
      const QRect item = menu.actionGeometry(menu.actions()[i]);
      return shot.pixelColor(qRound((item.left() + 3 + 8) * ratio), qRound(item.center().y() * ratio));
    };
    EXPECT_EQ(picture_middle(0), palette.color(QPalette::Text));
    EXPECT_EQ(picture_middle(1), green);
    EXPECT_EQ(picture_middle(2), QColor(Qt::white));
    menu.hide();
  }
  QApplication::setPalette(before);
}

// Every command picture that has a standard name comes from the desktop's
// icon theme, so that the menu does not mix the theme's pictures with ours;
// a name the theme lacks falls back to our own picture.
TEST(TrayMenuLooks, CommandPicturesComeFromTheIconThemeWhereItHasThem) {
  const struct {
    int id;
    const char* name;
  } named[] = {
      {kCmdSkipBackwards, "media-seek-backward"}, {kCmdSkipForwards, "media-seek-forward"},
      {kCmdPrevious, "media-skip-backward"},      {kCmdNext, "media-skip-forward"},
      {kCmdEject, "media-eject"},                 {kCmdPause, "media-playback-pause"},
      {kCmdStop, "media-playback-stop"},          {kCmdTrack, "audio-x-generic"},
      {kCmdAcquire, "network-receive"},           {kCmdSubmit, "mail-send"},
      {kCmdFindOnWeb, "web-browser"},             {kCmdLyricsMenu, "text-x-generic"},
      {kCmdExit, "application-exit"},             {kCmdContinuous, "media-playlist-repeat"},
      {kCmdRandom, "media-playlist-shuffle"},     {kCmdMute, "audio-volume-muted"},
      {kCmdVolumeControls, "multimedia-volume-control"}, {kCmdBrowse, "media-optical"},
      {32814, "audio-volume-medium"},             {32815, "audio-volume-high"},
      {kCmdOpen, "folder-open"},                  {kCmdExplore, "system-file-manager"},
  };
  ASSERT_EQ(std::size(named), std::size(kStripIds)) << "every picture of the strip has a standard name";
  QTemporaryDir themes;
  const QString folder = themes.path() + "/plain/16x16/actions";
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile index(themes.path() + "/plain/index.theme");
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  index.write("[Icon Theme]\nName=Plain\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Threshold\n");
  index.close();
  const QColor theirs(255, 0, 255);
  QImage picture(16, 16, QImage::Format_ARGB32);
  picture.fill(theirs);
  const char* missing = "media-optical";
  for (const auto& n : named) {
    if (qstrcmp(n.name, missing) != 0) {
      ASSERT_TRUE(picture.save(folder + "/" + n.name + ".png"));
    }
  }
  const QStringList paths = QIcon::themeSearchPaths();
  const QString theme = QIcon::themeName();
  QIcon::setThemeSearchPaths({themes.path()});
  QIcon::setThemeName("plain");
  for (const auto& n : named) {
    const QImage shown = CommandPicture(n.id).pixmap(16, 16).toImage();
    ASSERT_FALSE(shown.isNull()) << n.name;
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    if (qstrcmp(n.name, missing) == 0) {
      EXPECT_NE(middle, theirs) << "our own picture where the theme has none";
    } else {
      EXPECT_EQ(middle, theirs) << n.name << " is the theme's";
    }
  }
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(theme);
}

}  // namespace
}  // namespace tunebay::tray
