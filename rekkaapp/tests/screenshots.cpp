// Pictures of the property sheets' pages and of the import progress window,
// for looking at under a real X server (scripts/ or by hand):
//   xvfb-run -a rekkaapp_screenshots OUTPUT_FOLDER
// Not a test: it only draws the windows as a person sees them.
#include <QApplication>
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
#include "rekkaapp/properties/cover_page.h"
#include "rekkaapp/properties/disc_prop_sheet.h"
#include "tunelib/kit/pictures/picture_library.h"

namespace {

using vantrel::com::Ref;

// A text variant owns its string, so it is cleared after the call.
void Put(ICatalogueRecord* r, const char* name, const std::string& value) {
  VARIANT v = vantrel::com::MakeUtf8Variant(value);
  r->PutField(vantrel::text::Utf8ToUtf16(name).c_str(), &v);
  VariantClear(&v);
}
// An integer variant holds no allocation, so nothing needs clearing.
void PutInt(ICatalogueRecord* r, const char* name, int value) {
  VARIANT v = vantrel::com::MakeInt32Variant(value);
  r->PutField(vantrel::text::Utf8ToUtf16(name).c_str(), &v);
}

// Takes the picture from the screen, not from the widget, so that the window frame is in it. That
// needs the window on top and painted, hence the raise and the 20 rounds of event handling, each
// up to about 10 ms.
void Shoot(QWidget* window, const QString& path) {
  window->raise();
  for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  QScreen* screen = window->screen();
  QPixmap shot = screen->grabWindow(0, window->frameGeometry().x(), window->frameGeometry().y(),
                                    window->frameGeometry().width(), window->frameGeometry().height());
  shot.save(path);
  std::printf("%s\n", path.toUtf8().constData());
}

}  // namespace

// Makes a small catalogue, closes it, and opens it again through the document, so the sheets show
// what was read from the file.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? argv[1] : QDir::tempPath();
  const std::string dir = QDir(out).absolutePath().toStdString();
  // Set before the library is registered and before the first object is created, so both steps run
  // under the same setting.
  setenv("VANTREL_CONFIG_DIR", dir.c_str(), 1);
  vantrel::testing::RunProcess({REGSVR_PATH, REKKA_LIBRARY_PATH});
  CPictureLibrary::SetSearchFolders({TUNERES_FOLDER});

  const std::string path = dir + "/shots.rkc";
  // Each run starts from a new catalogue; a file that does not exist is no error for remove().
  std::filesystem::remove(path);
  {
    // The references end with this block, before the document opens the same file.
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
    PutInt(r.Get(), "TrackCount", 3);
    const char* titles[] = {"Foghorn", "Keeper's Waltz", "Low Tide"};
    for (int t = 1; t <= 3; ++t) {
      Put(r.Get(), ("Track" + std::to_string(t)).c_str(), titles[t - 1]);
      Put(r.Get(), ("Studio" + std::to_string(t)).c_str(), "Pier Studio");
      // At 75 units a second the tracks get 14925, 15825 and 16725 units: 3:19, 3:31 and 3:43.
      PutInt(r.Get(), ("Time" + std::to_string(t)).c_str(), 14025 + t * 900);
      // Only track 2 is live, which gives the disc sheet's Recording page a mixed mark to draw.
      PutInt(r.Get(), ("Live" + std::to_string(t)).c_str(), t == 2);
    }
    Put(r.Get(), "Lyric1", "Out on the rocks the light turns round,\nand all the boats come home.");
    r->Save();
    QImage cover(300, 300, QImage::Format_RGB32);
    cover.fill(QColor(30, 60, 110));
    for (int y = 0; y < 300; ++y) {
      for (int x = 0; x < 300; ++x) {
        // A filled circle: 2500 is 50 squared, so every pixel less than 50 from (150, 110) takes
        // the light colour.
        if ((x - 150) * (x - 150) + (y - 110) * (y - 110) < 2500) cover.setPixel(x, y, qRgb(250, 220, 90));
      }
    }
    const QString file = QString::fromStdString(dir + "/cover.jpg");
    // The cover is encoded by the picture library and its file read back, so the record gets the
    // bytes of a real JPEG.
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
  // -1 opens the disc sheet and 0 the sheet of the first track.
  for (int track : {-1, 0}) {
    rekkaapp::CDiscPropSheet sheet(&doc, record.Get(), 0x7a0b5c0d, track, 3);
    // The delay lets the sheet come up before the first picture. Pages are then taken in turn into
    // files such as disc-0.png and track-0.png, and reject() makes exec() return so that the loop
    // can go on.
    QTimer::singleShot(100, &sheet, [&] {
      for (int i = 0; i < sheet.GetPageCount(); ++i) {
        sheet.SetActivePage(i);
        Shoot(&sheet, QString("%1/%2-%3.png").arg(out, track < 0 ? "disc" : "track").arg(i));
      }
      sheet.reject();
    });
    sheet.exec();
  }
  CProgressDlg progress("Import");
  progress.SetStatusText("Importing file 1 of 1");
  // 4300 of 10000 puts the bar at 43 %, so that both its filled and its empty part are seen.
  progress.SetProgress(4300, 10000);
  Shoot(&progress, out + "/progress.png");
  return 0;
}
