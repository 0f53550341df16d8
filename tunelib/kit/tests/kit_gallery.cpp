// Shows the kit's windows one after another on a real display and saves a
// picture of the whole screen for each: the About box, a skinned sheet with
// pages of skinned controls, the colour pop-up at its button and the
// start-up logo faded in. Run under Xvfb by scripts/kit-screenshots.sh.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "tunelib/kit/controls/anim_static.h"
#include "tunelib/kit/controls/bkgnd_controls.h"
#include "tunelib/kit/controls/color_button.h"
#include "tunelib/kit/controls/color_popup.h"
#include "tunelib/kit/controls/picture_static.h"
#include "tunelib/kit/controls/splash_wnd.h"
#include "tunelib/kit/links/about_box.h"
#include "tunelib/kit/links/hyper_link.h"
#include "tunelib/kit/pictures/picture_library.h"
#include "tunelib/kit/skin/bkgnd_dialog.h"
#include "tunelib/kit/skin/bkgnd_property_page.h"
#include "tunelib/kit/skin/bkgnd_property_sheet.h"
#include "tunelib/kit/skin/caption_hook.h"
#include "tunelib/kit/skin/skin_settings.h"

namespace {

QString g_out;

void Wait(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Shoot(const char* name) {
  Wait(300);
  QString path = QDir(g_out).filePath(QString::fromLatin1(name) + ".png");
  if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

CBkgndPropertyPage* GeneralPage() {
  auto* page = new CBkgndPropertyPage("General");
  auto* layout = new QVBoxLayout(page);
  auto* group = new CBkgndGroupBox("When a disc is inserted", page);
  auto* g = new QVBoxLayout(group);
  auto* start = new CBkgndCheckBox("&Start playing automatically", group);
  start->setChecked(true);
  g->addWidget(start);
  g->addWidget(new CBkgndCheckBox("&Connect to CDDB for unknown discs", group));
  auto* off = new CBkgndCheckBox("&Eject on exit (not available)", group);
  off->setEnabled(false);
  g->addWidget(off);
  layout->addWidget(group);
  auto* order = new CBkgndGroupBox("Play order", page);
  auto* o = new QVBoxLayout(order);
  auto* normal = new CBkgndRadioButton("&Normal", order);
  normal->setChecked(true);
  o->addWidget(normal);
  o->addWidget(new CBkgndRadioButton("&Random", order));
  o->addWidget(new CBkgndRadioButton("&Program", order));
  layout->addWidget(order);
  layout->addWidget(new CBkgndStatic("Changes take effect when you press OK.", page));
  layout->addStretch();
  return page;
}

CBkgndPropertyPage* ColorsPage(CColorButton** button_out) {
  auto* page = new CBkgndPropertyPage("Colors");
  auto* layout = new QFormLayout(page);
  auto* button = new CColorButton(page);
  button->SetColor(QColor(0, 84, 166));
  button->setFixedSize(button->sizeHint());
  layout->addRow(new CBkgndStatic("Active caption (Left):", page), button);
  auto* anim = new CAnimStatic(page);
  anim->setFixedSize(54, 49);
  CPictureLibrary library;
  QImage strip = library.DecodeResource(CPictureLibrary::kConnecting);
  if (!strip.isNull()) anim->SetBitmap(strip, strip.width(), strip.height() / 16, 16);
  layout->addRow(new CBkgndStatic("Connecting:", page), anim);
  auto* picture = new CPictureStatic(page);
  picture->setFixedSize(120, 90);
  layout->addRow(new CBkgndStatic("Cover:", page), picture);
  layout->addRow(new CBkgndStatic("Web:", page), new CHyperLink("Tunebay home page", about_links::kHomePage, page));
  *button_out = button;
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  g_out = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_out);
  SetSkinEnabled(true);  // the skin beside the program
  // The settings' default caption colours (the palette's) and the programs'
  // dialog hook, as a new user sees them.
  SetCaptionColors(Qt::black, Qt::black, Qt::black, Qt::black);
  InstallDialogHook(true);

  {
    CBkgndDialog* about = CreateAboutBox();
    about->show();
    Shoot("about_box");
    delete about;
  }
  CColorButton* button = nullptr;
  CBkgndPropertySheet sheet("Disc Options   ");
  sheet.AddPage(GeneralPage());
  sheet.AddPage(ColorsPage(&button));
  sheet.AddPage(new CBkgndPropertyPage("Internet"));
  sheet.ShowApplyButton(false);
  sheet.resize(420, 380);
  sheet.show();
  Shoot("sheet_general");
  sheet.SetActivePage(1);
  Shoot("sheet_colors");
  auto* popup = new CColorPopup;
  popup->SetCurrentColor(button->GetColor());
  popup->Create(button);
  Wait(100);
  QCursor::setPos(popup->mapToGlobal(QPoint(13 * 12 + 6, 18 + 5 * 12 + 6)));
  Shoot("color_popup");
  popup->close();
  sheet.hide();

  CPictureLibrary library;
  CSplashWnd splash;
  QTimer::singleShot(600, [] { Shoot("splash"); });
  splash.Show(library.DecodeResource(CPictureLibrary::kLogo), library.DecodeResource(CPictureLibrary::kLogoMask), 1600);
  return 0;
}
