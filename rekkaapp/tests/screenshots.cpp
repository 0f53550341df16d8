// Pictures of the property sheets' pages and of the import progress window,
// for looking at under a real X server (scripts/ or by hand):
//   xvfb-run -a rekkaapp_screenshots OUTPUT_FOLDER [dark]
// Not a test: it only draws the windows as a person sees them ("dark": in a
// dark palette).
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QStyleFactory>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <filesystem>

#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/com/tests/run_process.h"
#include "platform/com/variant.h"
#include "platform/text/utf.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/plugins/progress_dlg.h"
#include "rekkaapp/properties/add_entry_dlg.h"
#include "rekkaapp/properties/cover_page.h"
#include "rekkaapp/properties/disc_prop_sheet.h"
#include "tunelib/kit/pictures/picture_library.h"

namespace {

using vantrel::com::Ref;

// The variant made from the text owns its string, so it is cleared once PutField has returned.
void Put(ICatalogueRecord* r, const char* name, const std::string& value) {
  VARIANT v = vantrel::com::MakeUtf8Variant(value);
  r->PutField(vantrel::text::Utf8ToUtf16(name).c_str(), &v);
  VariantClear(&v);
}
// An integer variant owns no memory, so unlike in Put there is nothing to clear.
void PutInt(ICatalogueRecord* r, const char* name, int value) {
  VARIANT v = vantrel::com::MakeInt32Variant(value);
  r->PutField(vantrel::text::Utf8ToUtf16(name).c_str(), &v);
}

// The picture is cut out of the whole screen, not rendered from the widget, so the frame is in it,
// and so would be any window lying on top: hence the raise. The twenty rounds of event handling,
// up to about 10 ms each, give the window time to be laid out and painted before the grab.
void Shoot(QWidget* window, const QString& path) {
  window->raise();
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  QScreen* screen = window->screen();
  QPixmap shot = screen->grabWindow(0, window->frameGeometry().x(), window->frameGeometry().y(),
                                    window->frameGeometry().width(), window->frameGeometry().height());
  shot.save(path);
  std::printf("%s\n", path.toUtf8().constData());
}

// Must run before the first window is made, so that each is drawn with it from the start. Fusion
// takes its colours from the palette, which native styles may ignore.
void UseDarkPalette() {
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
  dark.setColor(QPalette::Base, QColor(30, 30, 32));
  dark.setColor(QPalette::AlternateBase, QColor(50, 50, 54));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  dark.setColor(QPalette::Button, QColor(55, 55, 58));
  dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  dark.setColor(QPalette::Highlight, QColor(60, 110, 180));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  // setColor without a group sets the role for all groups, so the disabled colours must come after
  // the general ones or they would be overwritten.
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
  QApplication::setPalette(dark);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc > 2 && QString(argv[2]) == "dark") UseDarkPalette();
  const QString out = argc > 1 ? argv[1] : QDir::tempPath();
  const std::string dir = QDir(out).absolutePath().toStdString();
  // Set before the child process starts, because a child inherits the environment as it is at its
  // start.
  setenv("VANTREL_CONFIG_DIR", dir.c_str(), 1);
  vantrel::testing::RunProcess({REGSVR_PATH, REKKA_LIBRARY_PATH});
  CPictureLibrary::SetSearchFolders({TUNERES_FOLDER});

  const std::string path = dir + "/shots.rkc";
  // A catalogue left by an earlier run would otherwise still be there when Create is called.
  std::filesystem::remove(path);
  {
    Ref<ICatalogue> db;
    CoCreateInstance(CLSID_RekkaDatabase, nullptr, CLSCTX_INPROC_SERVER, IID_ICatalogue, db.PutVoid());
    db->Create(vantrel::text::Utf8ToUtf16(path).c_str());
    Ref<ICatalogueRecord> r;
    db->CreateRecord(kRecordKindDisc, 0x7a0b5c0d, r.Put());
    Put(r.Get(), "Artist", "The Northern Lights");
    Put(r.Get(), "Title", "Songs from the Lighthouse");
    Put(r.Get(), "Category", "folk");
    Put(r.Get(), "Label", "Harbour Records");
    Put(r.Get(), "Number", "HR-0042");
    Put(r.Get(), "ReleaseDate", "1998");
    Put(r.Get(), "UserComment", "Bought at the harbour festival.\nSigned sleeve.");
    PutInt(r.Get(), "MciId", 0x00123abc);
    // Twelve tracks, of which only the first three get fields below: the sheet for index 11
    // therefore shows a track with nothing entered.
    PutInt(r.Get(), "TrackCount", 12);
    const char* titles[] = {"Foghorn", "Keeper's Waltz", "Low Tide"};
    for (int t = 1; t <= 3; ++t) {
      Put(r.Get(), ("Track" + std::to_string(t)).c_str(), titles[t - 1]);
      Put(r.Get(), ("Studio" + std::to_string(t)).c_str(), "Pier Studio");
      // Gives 14925, 15825 and 16725 for tracks 1 to 3; Live is 1 for track 2 alone.
      PutInt(r.Get(), ("Time" + std::to_string(t)).c_str(), 14025 + t * 900);
      PutInt(r.Get(), ("Live" + std::to_string(t)).c_str(), t == 2);
    }
    Put(r.Get(), "Lyric1", "Out on the rocks the light turns round,\nand all the boats come home.");
    r->Save();
    // Wider and taller than the page's frame: shown whole, fitted to it.
    QImage cover(1200, 800, QImage::Format_RGB32);
    cover.fill(QColor(30, 60, 110));
    for (int y = 0; y < 800; ++y) {
      for (int x = 0; x < 1200; ++x) {
        // A disc of radius 200 (40000 is its square) around (600, 300), off the middle in height,
        // so that a flipped picture shows.
        if ((x - 600) * (x - 600) + (y - 300) * (y - 300) < 40000) cover.setPixel(x, y, qRgb(250, 220, 90));
        // The 12 pixel border along all four edges makes any cropping visible.
        if (x < 12 || y < 12 || x >= 1188 || y >= 788) cover.setPixel(x, y, qRgb(200, 40, 40));
      }
    }
    const QString file = QString::fromStdString(dir + "/cover.jpg");
    // PutBinary takes encoded bytes, so the picture goes to a JPEG file and is read back from
    // there.
    CPictureLibrary().WriteJpegFile(cover, file);
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    r->PutBinary(u"cover", bytes.constData(), static_cast<uint32_t>(bytes.size()));
    db->Close();
  }

  rekkaapp::CBrowserDoc doc;
  doc.OpenDocument(path, false);
  Ref<ICatalogueRecord> record;
  doc.database()->OpenRecord(kRecordKindDisc, 0x7a0b5c0d, 0, record.Put());
  // -1 is the sheet for the whole disc; 0 and 11 are the first and last track, counted from zero.
  for (int track : {-1, 0, 11}) {
    rekkaapp::CDiscPropSheet sheet(&doc, record.Get(), 0x7a0b5c0d, track, 12);
    // exec blocks, so the pictures are taken by a timer that fires inside its event loop. The
    // lambda may use the loop's locals by reference because the sheet does not outlive them.
    QTimer::singleShot(300, &sheet, [&] {
      // The last track needs only its first page, giving track-last-0.png; the others go through
      // every page.
      for (int i = 0; i < (track == 11 ? 1 : sheet.GetPageCount()); ++i) {
        sheet.SetActivePage(i);
        const QString name = track < 0 ? "disc" : track == 0 ? "track" : "track-last";
        Shoot(&sheet, QString("%1/%2-%3.png").arg(out, name).arg(i));
      }
      // Ends exec; without it the loop would stay at this sheet.
      sheet.reject();
    });
    sheet.exec();
  }
  rekkaapp::CAddEntryDlg add;
  QTimer::singleShot(300, &add, [&] {
    add.findChild<QLineEdit*>("discId")->setText("1502fb0");
    Shoot(&add, out + "/add-entry-0.png");
    // The first picture shows the entry by disc id; the click then switches the choice before the
    // other field is filled.
    add.findChild<QRadioButton*>("byToc")->click();
    add.findChild<QLineEdit*>("toc")->setText("150 20262 40625 57378");
    Shoot(&add, out + "/add-entry-1.png");
    add.reject();
  });
  add.exec();
  CProgressDlg progress("Import");
  progress.SetStatusText("Importing file 1 of 1");
  // 4300 of 10000 draws the bar at 43 %. No exec follows: the event rounds in Shoot do the
  // painting.
  progress.SetProgress(4300, 10000);
  Shoot(&progress, out + "/progress.png");
  return 0;
}
