// The disc and track property sheets on the offscreen platform, against a
// real catalogue: each page opened, its controls changed, OK pressed, and
// the record read back from the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <deque>
#include <fstream>
#include <functional>
#include <map>

#include "platform/com/task_memory.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/document/record_fields.h"
#include "rekkaapp/frame/main_frame.h"
#include "rekkaapp/tree/content_tree.h"
#include "rekkaapp/tree/content_tree_model.h"
#include "rekkaapp/properties/add_entry.h"
#include "rekkaapp/properties/add_entry_dlg.h"
#include "rekkaapp/properties/cover_page.h"
#include "rekkaapp/properties/manual_disc.h"
#include "rekkaapp/properties/disc_prop_sheet.h"
#include "rekkaapp/properties/track_general_page.h"
#include "rekka/tests/field_text.h"
#include "rekkaapp/tests/browser_fixture.h"
#include "tunelib/kit/controls/picture_static.h"
#include "tunelib/kit/pictures/picture_library.h"

extern "C" int vantrel_io_fault_shim_present();

namespace rekkaapp::testing {
namespace {

// The id has a leading zero digit on purpose of the Status page check: 0x0b0c0d0e is expected
// there as "0B0C0D0E", eight digits in capitals.
constexpr uint32_t kDisc = 0x0b0c0d0e;

// Fixture with a catalogue of one disc. A test sets the record up with Put, drives a modal sheet
// through RunSheet, and compares afterwards with Stored, which opens the record again instead of
// looking at the sheet's own object.
class PropertySheetTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    CPictureLibrary::SetSearchFolders({TUNERES_FOLDER});
    // The remembered page outlives a single sheet, one value per kind of sheet. Both are reset so
    // that a test does not open on the page an earlier test left.
    CDiscPropSheet::RememberedPage(false) = 0;
    CDiscPropSheet::RememberedPage(true) = 0;
    path_ = MakeCatalogue("sheet.rkc", {{kDisc, "Band", "Album", "rock", 3}});
    ASSERT_TRUE(doc_.OpenDocument(path_, false));
  }
  // The search folders are static state of the library, so they are emptied again before the base
  // fixture goes down.
  void TearDown() override {
    CPictureLibrary::SetSearchFolders({});
    BrowserTest::TearDown();
  }

  // Opens the record anew at each call. A failure is only recorded, so the caller may then hold an
  // empty reference.
  Ref<ICatalogueRecord> Open() {
    Ref<ICatalogueRecord> record;
    EXPECT_EQ(doc_.database()->OpenRecord(kRecordKindDisc, kDisc, 0, record.Put()), S_OK);
    return record;
  }
  // Puts fields (text, or an integer when it starts with "i:") and saves.
  void Put(const std::vector<std::pair<std::string, std::string>>& fields) {
    // All fields go into one opened record and one Save, so a call with several fields writes them
    // together.
    Ref<ICatalogueRecord> r = Open();
    for (const auto& [name, value] : fields) {
      std::u16string wide = vantrel::text::Utf8ToUtf16(name);
      // rfind with position 0 matches at the start only: "i:14025" is cut to "14025" and stored as
      // an integer, while a text with "i:" further in stays a text.
      if (value.rfind("i:", 0) == 0) {
        VARIANT v = vantrel::com::MakeInt32Variant(std::stoi(value.substr(2)));
        r->PutField(wide.c_str(), &v);
      } else if (value == "<delete>") {
        r->DeleteField(wide.c_str());
      } else {
        PutText(r.Get(), name, value);
      }
    }
    // An ASSERT leaves this helper only; the calling test goes on with the failure recorded.
    ASSERT_EQ(r->Save(), S_OK);
  }
  // A field read back from the file: "i:<n>", the text, or "<missing>".
  std::string Stored(const std::string& name) { return rekka::testing::GetText(Open().Get(), name); }

  // Runs a sheet on a fresh copy of the record; act works on the shown
  // sheet and ends it (OK, Cancel, a step...). Returns the sheet's result.
  int RunSheet(int track, const std::function<void(CDiscPropSheet&)>& act) {
    // The sheet gets a record object of its own, so edits that were not saved cannot show up in a
    // later Stored.
    Ref<ICatalogueRecord> record = Open();
    // A negative track asks for the disc sheet, with a count of 0. For a track sheet the count
    // comes from the record, and a missing TrackCount is passed on as -1.
    CDiscPropSheet sheet(&doc_, record.Get(), kDisc, track,
                         track < 0 ? 0 : GetIntField(record.Get(), "TrackCount", -1));
    sheet.set_saved_handler([this](uint32_t disc, bool changed) { saves_.push_back({disc, changed}); });
    // exec() blocks until the sheet ends, so the work is queued first; the timer fires inside the
    // sheet's own event loop, when the sheet is already up. The references captured stay valid
    // because exec() returns before this function does.
    QTimer::singleShot(0, &sheet, [&] {
      act(sheet);
      // Without this, exec() would never return and the test would hang.
      if (sheet.isVisible()) sheet.reject();  // a sheet left open by a refused OK
    });
    return sheet.exec();
  }
  static void Ok(CDiscPropSheet& sheet) {
    sheet.GetButtons()->button(QDialogButtonBox::Ok)->click();
  }
  // Finds a control by object name on one page. It makes that page the active one first, which
  // also decides the page the next sheet opens on, so the last Control call before the end of a
  // sheet matters to the remembered page.
  template <class W>
  static W* Control(CDiscPropSheet& sheet, int page, const char* name) {
    sheet.SetActivePage(page);
    W* w = sheet.page(page)->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  std::string path_;
  CBrowserDoc doc_;
  // One entry per call of the saved handler: the disc, and whether the sheet reported a change of
  // artist or title.
  std::vector<std::pair<uint32_t, bool>> saves_;
};

// The General page: each change, what is stored, and whether the tree is
// told that artist or title changed.
TEST_F(PropertySheetTest, GeneralPageStoresWhatWasTyped) {
  // One change on the General page with the fields expected in the file afterwards, in the
  // notation of Stored, and the flag expected from the saved handler.
  struct Case {
    const char* name;
    std::function<void(CDiscPropSheet&)> change;
    std::vector<std::pair<const char*, const char*>> stored;
    bool retitled;
  };
  // Declared before the table because the table keeps a pointer to its characters and the last
  // lambda a reference to it.
  const std::string long_title(100000, 'z');
  const Case cases[] = {
      {"various",
       [](CDiscPropSheet& s) { Control<QCheckBox>(s, 0, "various")->click(); },
       {{"Artist", "Various Artists"}, {"VariousArtists", "i:1"}}, true},
      {"label only",
       [](CDiscPropSheet& s) { Control<QComboBox>(s, 0, "label")->setCurrentText("Label X"); },
       {{"Label", "Label X"}, {"Artist", "Band"}, {"VariousArtists", "i:0"}}, false},
      {"category, number, date",
       [](CDiscPropSheet& s) {
         Control<QComboBox>(s, 0, "category")->setCurrentText("jazz");
         Control<QLineEdit>(s, 0, "number")->setText("CAT-1");
         Control<QLineEdit>(s, 0, "releaseDate")->setText("1999");
       },
       {{"Category", "jazz"}, {"Number", "CAT-1"}, {"ReleaseDate", "1999"}}, false},
      {"a title of 100,000 characters",
       [&](CDiscPropSheet& s) { Control<QLineEdit>(s, 0, "title")->setText(QString::fromStdString(long_title)); },
       {{"Title", long_title.c_str()}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same artist, title and mark, since the retitled flag depends on
    // what they were before. Other fields keep what earlier cases stored.
    Put({{"Artist", "Band"}, {"Title", "Album"}, {"VariousArtists", "i:0"}});
    saves_.clear();
    EXPECT_EQ(RunSheet(-1, [&](CDiscPropSheet& s) {
                c.change(s);
                Ok(s);
              }),
              QDialog::Accepted);
    // Compared inside EXPECT_TRUE so that a mismatch does not print both texts, one of which is
    // 100,000 characters long.
    for (const auto& [field, value] : c.stored) EXPECT_TRUE(Stored(field) == value) << field;
    ASSERT_EQ(saves_.size(), 1u);
    // "various" replaces the artist and the long title replaces the title, so both report true;
    // label, category, number and date report false.
    EXPECT_EQ(saves_[0], std::make_pair(kDisc, c.retitled));
  }
}

// Every page of the disc sheet shown and OK pressed: the record reads as it
// did, with no field added; a category outside the eleven is offered and
// kept, and one the user picks replaces it.
TEST_F(PropertySheetTest, OkOnAnUntouchedSheetWritesNothing) {
  const std::vector<std::string> watched = {
      "Artist", "Title",  "Category",    "Label",        "Number",      "ReleaseDate", "VariousArtists",
      "Single", "Mono1",  "Studio1",     "Compilation",  "UserComment", "Live2",       "Instrumental3"};
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> stored;
  };
  const Case cases[] = {
      {"a category of its own", {{"Category", "Rock"}, {"Label", "L"}, {"Live2", "i:1"}}},
      {"no category, no label, no date",
       {{"Category", "<delete>"}, {"Label", "<delete>"}, {"ReleaseDate", "<delete>"},
        {"Live2", "<delete>"}}},
      {"one of the eleven", {{"Category", "jazz"}, {"UserComment", ""}}},
      {"marked various over an artist of its own", {{"Artist", "X"}, {"VariousArtists", "i:1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.stored);
    std::map<std::string, std::string> before;
    for (const std::string& field : watched) before[field] = Stored(field);
    RunSheet(-1, [&](CDiscPropSheet& s) {
      for (int i = 0; i < s.GetPageCount(); ++i) s.SetActivePage(i);
      s.SetActivePage(0);
      EXPECT_EQ(Control<QComboBox>(s, 0, "category")->currentText().toStdString(),
                before["Category"] == "<missing>" ? "" : before["Category"]);
      Ok(s);
    });
    for (const std::string& field : watched) EXPECT_EQ(Stored(field), before[field]) << field;
  }

  // The user's own choice and an emptied label: the label goes, so that the
  // disc shows as one without a label, never as an empty one.
  Put({{"Category", "Rock"}, {"Label", "Old"}});
  RunSheet(-1, [&](CDiscPropSheet& s) {
    Control<QComboBox>(s, 0, "category")->setCurrentText("blues");
    Control<QComboBox>(s, 0, "label")->setCurrentText("");
    Ok(s);
  });
  EXPECT_EQ(Stored("Category"), "blues");
  EXPECT_EQ(Stored("Label"), "<missing>");
}

// OK on a disk that fails: the sheet stays open with what was typed and says
// so; once the disk works, the same OK stores it.
TEST_F(PropertySheetTest, AFailedSaveKeepsTheSheetOpenWithWhatWasTyped) {
  ASSERT_EQ(vantrel_io_fault_shim_present(), 1);
  const int result = RunSheet(-1, [&](CDiscPropSheet& s) {
    Control<QLineEdit>(s, 0, "title")->setText("Typed title");
    Control<QPlainTextEdit>(s, 2, "comment")->setPlainText("typed comment");
    setenv("VANTREL_IO_FAULT_PATH", ".rkc", 1);
    setenv("VANTREL_IO_FAULT_FSYNC", "1", 1);
    Ok(s);
    unsetenv("VANTREL_IO_FAULT_FSYNC");
    unsetenv("VANTREL_IO_FAULT_PATH");
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.page(0)->findChild<QLineEdit*>("title")->text(), "Typed title");
    EXPECT_EQ(s.page(2)->findChild<QPlainTextEdit*>("comment")->toPlainText(), "typed comment");
    EXPECT_TRUE(saves_.empty());  // views and tree not told
    Ok(s);
  });
  EXPECT_EQ(result, QDialog::Accepted);
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_[0].rfind("There was an error saving the database entry.", 0), 0u) << messages_[0];
  EXPECT_EQ(Stored("Title"), "Typed title");
  EXPECT_EQ(Stored("UserComment"), "typed comment");
  EXPECT_EQ(saves_.size(), 1u);
}

// The catalogue rewritten by rekkatool compact while a sheet is open: OK
// stores into the file now at the path, beside what was there. Deleted: OK
// says the catalogue is gone and keeps the sheet open.
TEST_F(PropertySheetTest, ACatalogueReplacedOrRemovedUnderAnOpenSheet) {
  AddDiscs(doc_.database(), {{0x0b0c0d0f, "Other", "Kept", "jazz", 1}});
  RunSheet(-1, [&](CDiscPropSheet& s) {
    Control<QLineEdit>(s, 0, "number")->setText("After compact");
    auto compact = vantrel::testing::RunProcess({REKKATOOL_PATH, "compact", path_});
    EXPECT_EQ(compact.exit_code, 0) << compact.output;
    Ok(s);
    EXPECT_FALSE(s.isVisible());
  });
  EXPECT_EQ(Stored("Number"), "After compact");
  {
    Ref<ICatalogue> db = NewDatabase();
    ASSERT_EQ(db->Open(vantrel::text::Utf8ToUtf16(path_).c_str(), 0), S_OK);
    Ref<ICatalogueRecord> other;
    ASSERT_EQ(db->OpenRecord(kRecordKindDisc, 0x0b0c0d0f, 0, other.Put()), S_OK);
    EXPECT_EQ(rekka::testing::GetText(other.Get(), "Title"), "Kept");
    EXPECT_EQ(rekka::testing::GetText(other.Get(), "Number"), "<missing>");
    db->Close();
  }

  messages_.clear();
  RunSheet(-1, [&](CDiscPropSheet& s) {
    Control<QLineEdit>(s, 0, "number")->setText("Nowhere to go");
    std::filesystem::remove(path_);
    Ok(s);
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.page(0)->findChild<QLineEdit*>("number")->text(), "Nowhere to go");
  });
  EXPECT_EQ(messages_, std::vector<std::string>({"There was an error saving the database entry.\n"
                                                 "The catalogue " + path_ +
                                                 " is no longer there (moved or deleted)."}));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(PropertySheetTest, EmptyArtistOrTitleKeepsTheSheetOpenAndWritesNothing) {
  for (const char* control : {"artist", "title"}) {
    SCOPED_TRACE(control);
    messages_.clear();
    RunSheet(-1, [&](CDiscPropSheet& s) {
      s.SetActivePage(0);
      if (std::string(control) == "artist") {
        Control<QComboBox>(s, 0, "artist")->setCurrentText("");
      } else {
        Control<QLineEdit>(s, 0, "title")->clear();
      }
      // A second, valid change on the same page: if the refused OK stored anything at all, the
      // label would turn up in the file.
      Control<QComboBox>(s, 0, "label")->setCurrentText("Should not be stored");
      Ok(s);
      // Checked while the sheet still runs, because RunSheet rejects it as soon as this function
      // returns.
      EXPECT_TRUE(s.isVisible());
    });
    // Exactly one message per refusal; for "artist" the expected text is "Empty Artist field is
    // not allowed."
    EXPECT_EQ(messages_, std::vector<std::string>({std::string("Empty ") +
                                                   (control[0] == 'a' ? "Artist" : "Title") +
                                                   " field is not allowed."}));
    EXPECT_EQ(Stored("Label"), "<missing>");
  }
}

// Recording in disc mode: texts and marks over every track.
TEST_F(PropertySheetTest, RecordingPageSpeaksForEveryTrack) {
  Put({{"Studio1", "A"}, {"Studio2", "A"}, {"Studio3", "B"}, {"Producer1", "P"}, {"Producer2", "P"},
       {"Producer3", "P"}, {"Live1", "i:1"}, {"Live2", "i:0"}, {"Mono1", "i:1"}, {"Mono2", "i:1"},
       {"Mono3", "i:1"}});
  RunSheet(-1, [&](CDiscPropSheet& s) {
    EXPECT_EQ(Control<QComboBox>(s, 1, "studio")->currentText(), "");
    EXPECT_EQ(Control<QComboBox>(s, 1, "producer")->currentText(), "P");
    EXPECT_EQ(Control<QCheckBox>(s, 1, "live")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Control<QCheckBox>(s, 1, "mono")->checkState(), Qt::Checked);
    EXPECT_EQ(Control<QCheckBox>(s, 1, "instrumental")->checkState(), Qt::Unchecked);
    Control<QComboBox>(s, 1, "engineer")->setCurrentText("E");
    Control<QCheckBox>(s, 1, "compilation")->setChecked(true);
    Control<QCheckBox>(s, 1, "mono")->setChecked(false);
    Ok(s);
  });
  for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
           {"Studio1", "A"}, {"Studio3", "B"}, {"Engineer1", "E"}, {"Engineer3", "E"},
           {"Live1", "i:1"}, {"Live2", "i:0"}, {"Live3", "<missing>"}, {"Mono2", "i:0"},
           {"Instrumental3", "<missing>"}, {"Compilation", "i:1"}, {"Single", "<missing>"},
           {"Live", "<missing>"}}) {
    EXPECT_EQ(Stored(field), value) << field;
  }

  // Without a track count nothing per track is shown or written.
  Put({{"TrackCount", "<delete>"}});
  RunSheet(-1, [&](CDiscPropSheet& s) {
    EXPECT_EQ(Control<QComboBox>(s, 1, "producer")->currentText(), "");
    Control<QComboBox>(s, 1, "tour")->setCurrentText("T");
    Ok(s);
  });
  EXPECT_EQ(Stored("Tour1"), "<missing>");
}

TEST_F(PropertySheetTest, CommentsStatusAndTheRememberedPage) {
  // An MciId of 0 is expected to read "N/A" on the Status page.
  Put({{"UserComment", "old"}, {"MciId", "i:0"}});
  RunSheet(-1, [&](CDiscPropSheet& s) {
    auto* comment = Control<QPlainTextEdit>(s, 2, "comment");
    EXPECT_EQ(comment->toPlainText(), "old");
    comment->setPlainText("line 1\nline 2");
    // Status is the last page visited before OK, which the next sheet in this test relies on.
    EXPECT_EQ(Control<QLineEdit>(s, 4, "discId")->text(), "0B0C0D0E");
    EXPECT_EQ(Control<QLineEdit>(s, 4, "mciId")->text(), "N/A");
    Ok(s);
  });
  EXPECT_EQ(Stored("UserComment"), "line 1\nline 2");
  // -1 has all 32 bits set, so as an unsigned hexadecimal number it reads FFFFFFFF.
  Put({{"MciId", "i:-1"}});
  RunSheet(-1, [&](CDiscPropSheet& s) {
    EXPECT_EQ(s.GetActiveIndex(), 4);  // Status, where the last sheet was left
    // Looked up directly on the page, since Control would switch pages itself.
    EXPECT_EQ(s.page(4)->findChild<QLineEdit*>("mciId")->text(), "FFFFFFFF");
    s.reject();
  });
  // Cancel writes nothing.
  RunSheet(-1, [&](CDiscPropSheet& s) {
    Control<QPlainTextEdit>(s, 2, "comment")->setPlainText("not kept");
    s.reject();
  });
  EXPECT_EQ(Stored("UserComment"), "line 1\nline 2");
}

// The cover through the picture library: stored as its encoding of the
// picture; files it cannot take are refused with the message.
TEST_F(PropertySheetTest, CoverIsStoredAsTheLibrarysJpegAndCleared) {
  // The rest of the test needs the library to encode and decode, so a failed load ends it at once.
  ASSERT_TRUE(CPictureLibrary().IsLoaded());
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(200, 40, 40));
  // The capital extension also checks that the file type is recognised without regard to case.
  const std::string jpeg = PathOf("cover.JPG");
  ASSERT_TRUE(picture.save(QString::fromStdString(jpeg), "JPEG", 95));
  // The temporary streams close at the end of each statement, so both files are complete before
  // the sheet reads them.
  std::ofstream(PathOf("broken.jpg")) << "not a picture";
  std::ofstream(PathOf("cover.png")) << "png";
  {
    std::ofstream huge(PathOf("huge.jpg"), std::ios::binary);
    // Seeking to 50 << 20 = 52,428,800 and writing one byte makes a file of 52,428,801 bytes
    // without writing out the rest.
    huge.seekp(50 << 20);
    huge.put('\0');
  }
  RunSheet(-1, [&](CDiscPropSheet& s) {
    s.SetActivePage(3);
    auto* cover = static_cast<CCoverPage*>(s.page(3));
    EXPECT_TRUE(cover->picture().isNull());
    // The order matters, since the messages are compared as a list: the broken and the huge file
    // give the reading error, and the PNG between them the unsupported format.
    for (const char* bad : {"broken.jpg", "cover.png", "huge.jpg"}) {
      EXPECT_FALSE(cover->LoadFile(QString::fromStdString(PathOf(bad)))) << bad;
    }
    EXPECT_TRUE(cover->LoadFile(QString::fromStdString(jpeg)));
    Ok(s);
  });
  const std::string error =
      "Error reading JPEG format.\nFile may be corrupt or used by another application.";
  EXPECT_EQ(messages_, std::vector<std::string>({error, "This format is not supported.", error}));

  Ref<ICatalogueRecord> record = Open();
  uint32_t count = 0;
  void* bytes = nullptr;
  // The bytes arrive in task memory owned by the caller, so they are copied into a string and then
  // released with CoTaskMemFree.
  ASSERT_EQ(record->GetBinary(u"cover", &count, &bytes), S_OK);
  std::string stored(static_cast<const char*>(bytes), count);
  CoTaskMemFree(bytes);
  std::ifstream in(jpeg, std::ios::binary);
  // The stored bytes must differ from the file chosen: the picture is encoded again, not copied.
  // Decoding them must still give 64 by 48.
  EXPECT_NE(stored, std::string(std::istreambuf_iterator<char>(in), {}));
  QImage back = QImage::fromData(QByteArray::fromStdString(stored), "JPEG");
  EXPECT_EQ(back.size(), QSize(64, 48));

  RunSheet(-1, [&](CDiscPropSheet& s) {
    s.SetActivePage(3);
    auto* cover = static_cast<CCoverPage*>(s.page(3));
    EXPECT_EQ(cover->picture().size(), QSize(64, 48));  // read back through the library
    cover->Clear();
    Ok(s);
  });
  // After Clear and OK the field itself is gone, so asking for it fails; no buffer is wanted,
  // hence the null pointer.
  EXPECT_NE(Open()->GetBinary(u"cover", &count, nullptr), S_OK);
}

// Large covers: a 6000 x 6000 scan comes scaled down by the library and is
// shown whole, fitted to the frame; one that cannot be decoded within the
// memory cap is refused with a message that says so.
TEST_F(PropertySheetTest, LargeCoversAreScaledAndShownWhole) {
  QImage halves(6000, 6000, QImage::Format_RGB32);
  halves.fill(QColor(220, 0, 0));
  for (int y = 0; y < halves.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(halves.scanLine(y));
    std::fill(row + 3000, row + 6000, qRgb(0, 0, 220));
  }
  const QString scan = QString::fromStdString(PathOf("scan.jpg"));
  ASSERT_TRUE(halves.save(scan, "JPEG", 80));
  halves = QImage();
  // Progressive: every coefficient of 30000 x 30000 would be kept.
  QByteArray vast;
  {
    QBuffer buffer(&vast);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::gray);
    ASSERT_TRUE(writer.write(small));
  }
  const qsizetype sof = vast.indexOf(QByteArray("\xFF\xC2", 2));
  ASSERT_GT(sof, 0);
  vast[sof + 5] = vast[sof + 7] = char(0x75);
  vast[sof + 6] = vast[sof + 8] = char(0x30);
  QFile vast_file(QString::fromStdString(PathOf("vast.jpg")));
  ASSERT_TRUE(vast_file.open(QIODevice::WriteOnly));
  vast_file.write(vast);
  vast_file.close();

  RunSheet(-1, [&](CDiscPropSheet& s) {
    s.SetActivePage(3);
    auto* cover = static_cast<CCoverPage*>(s.page(3));
    EXPECT_FALSE(cover->LoadFile(vast_file.fileName()));
    ASSERT_TRUE(cover->LoadFile(scan));
    EXPECT_EQ(cover->picture().size(), QSize(5250, 5250));
    auto* frame = cover->findChild<CPictureStatic*>("picture");
    const QImage shot = frame->grab().toImage();
    const QSize shown = frame->Shown().deviceIndependentSize().toSize();
    EXPECT_LE(shown.height(), frame->height() - 2);
    EXPECT_EQ(shown.width(), shown.height());
    // Both halves in sight, the right one up to its edge.
    const int y = frame->height() / 2;
    const int right = (frame->width() + shown.width()) / 2 - 3;
    EXPECT_GT(qRed(shot.pixel(frame->width() / 2 - 10, y)), 150);
    EXPECT_GT(qBlue(shot.pixel(right, y)), 150);
    Ok(s);
  });
  EXPECT_EQ(messages_, std::vector<std::string>({"This picture is too large to load.\n"
                                                 "It cannot be decoded within the memory set aside "
                                                 "for a picture (512 MB)."}));
  uint32_t count = 0;
  void* bytes = nullptr;
  ASSERT_EQ(Open()->GetBinary(u"cover", &count, &bytes), S_OK);
  QImage stored = QImage::fromData(QByteArray(static_cast<const char*>(bytes), count), "JPEG");
  CoTaskMemFree(bytes);
  EXPECT_EQ(stored.size(), QSize(5250, 5250));
}

// The track sheet: fields of one track, stepping through twelve tracks with
// changes carried by each step, and the disc without a track count.
TEST_F(PropertySheetTest, TrackSheetStepsThroughTracksSavingEachStep) {
  Put({{"TrackCount", "i:12"}, {"Time1", "i:14025"}, {"Artist2", "Guest"}, {"Live", "i:1"},
       {"Lyric1", "la la"}});
  RunSheet(0, [&](CDiscPropSheet& s) {
    EXPECT_EQ(s.windowTitle(), "Track Properties - 1 of 12");
    EXPECT_FALSE(s.previous_button()->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(s, 0, "length")->text(), "3:07");
    EXPECT_EQ(Control<QComboBox>(s, 0, "artist")->currentText(), "Band");
    EXPECT_TRUE(Control<QCheckBox>(s, 1, "live")->isChecked());  // the disc's default
    EXPECT_FALSE(Control<QCheckBox>(s, 1, "single")->isVisibleTo(s.page(1)));
    Control<QLineEdit>(s, 0, "title")->setText("First");
    Control<QComboBox>(s, 0, "composer")->setCurrentText("C1");
    Control<QCheckBox>(s, 3, "instrumental")->setChecked(true);
    EXPECT_FALSE(Control<QPlainTextEdit>(s, 3, "lyrics")->isEnabled());
    s.next_button()->click();
    EXPECT_EQ(Control<QComboBox>(s, 0, "artist")->currentText(), "Guest");
    EXPECT_EQ(Control<QLineEdit>(s, 0, "title")->text(), "Song 2");
    Control<QComboBox>(s, 0, "artist")->setCurrentText("Band");
    for (int i = 0; i < 10; ++i) s.next_button()->click();
    EXPECT_EQ(s.windowTitle(), "Track Properties - 12 of 12");
    EXPECT_FALSE(s.next_button()->isEnabled());
    EXPECT_TRUE(s.previous_button()->isEnabled());
    Control<QLineEdit>(s, 0, "title")->setText("Not kept");
    s.reject();
  });
  for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
           {"Track1", "First"}, {"Composer1", "C1"}, {"Instrumental1", "i:1"},
           {"Lyric1", "la la"}, {"Artist2", ""}, {"Live2", "<missing>"}, {"Track12", "<missing>"},
           {"Time1", "i:14025"}}) {
    EXPECT_EQ(Stored(field), value) << field;
  }
  EXPECT_EQ(saves_.size(), 11u);

  Put({{"TrackCount", "<delete>"}});
  RunSheet(0, [&](CDiscPropSheet& s) {
    EXPECT_EQ(s.windowTitle(), "Track Properties");
    EXPECT_FALSE(s.previous_button()->isEnabled());
    EXPECT_FALSE(s.next_button()->isEnabled());
    s.reject();
  });
  EXPECT_EQ(CTrackGeneralPage::LengthText(0), "N/A");
}

// "&Tracks..." applies and saves the disc sheet and ends it for the track
// sheet.
TEST_F(PropertySheetTest, TracksButtonSavesAndEndsForTheTrackSheet) {
  // The sheet's own result code, distinct from Accepted, tells the caller to open the track sheet
  // next; the stored number shows that the save came before that.
  EXPECT_EQ(RunSheet(-1, [&](CDiscPropSheet& s) {
              Control<QLineEdit>(s, 0, "number")->setText("N-2");
              s.tracks_button()->click();
            }),
            CDiscPropSheet::kTracksResult);
  EXPECT_EQ(Stored("Number"), "N-2");
}

// The ids "Add Entry" takes: typed, or computed from a table of contents as
// the player computes the id of the disc in the drive.
TEST(ManualDiscTest, IdsTypedOrComputedFromATableOfContents) {
  struct Case {
    const char* toc;
    uint32_t id;  // 0: refused
    int tracks;
  } cases[] = {
      {"150 13650", 0x0200B401, 1},
      {"150, 20262, 40625, 57378", 0x1502FB03, 3},
      {"  150 20262\t40625 57378 ", 0x1502FB03, 3},
      {"150", 0, 0},
      {"150 20262 20262", 0, 0},
      {"150 100", 0, 0},
      {"150 two 300", 0, 0},
      {"-5 300", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toc);
    ManualDisc disc;
    QString why;
    EXPECT_EQ(ParseTocText(c.toc, &disc, &why), c.id != 0) << why.toStdString();
    if (c.id == 0) {
      EXPECT_FALSE(why.isEmpty());
      continue;
    }
    EXPECT_EQ(disc.id, c.id);
    EXPECT_EQ(disc.table.track_count, c.tracks);
  }
  QString many = "150";
  for (int t = 1; t <= 100; ++t) many += QString(" %1").arg(150 + t * 1000);  // 100 tracks
  ManualDisc disc;
  QString why;
  EXPECT_FALSE(ParseTocText(many, &disc, &why));

  for (const auto& [text, id] : std::vector<std::pair<const char*, uint32_t>>{
           {"1502fb03", 0x1502FB03}, {" 1502FB03 ", 0x1502FB03}, {"1502fb0", 0}, {"1502fb033", 0},
           {"1502fg03", 0}, {"00000000", 0}, {"ffffffff", 0}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseDiscIdText(text, &disc, &why), id != 0);
    if (id != 0) {
      EXPECT_EQ(disc.id, id);
    }
  }
}

// "Add Entry" from the toolbar: each modal window as it comes up is handed
// to the next step.
class AddEntryTest : public PropertySheetTest {
 protected:
  using Step = std::function<void(QWidget*)>;

  void SetUp() override {
    PropertySheetTest::SetUp();
    doc_.set_sheet_runner([this](ICatalogueRecord* record, uint32_t disc, int track) {
      RunPropertySheets(&doc_, record, disc, track, nullptr, [](uint32_t, bool) {});
    });
  }
  // Triggers the toolbar's "Add Entry" of frame, running steps on the modal
  // windows it opens, one each; true when every step ran.
  bool AddThrough(CMainFrame& frame, std::deque<Step> steps) {
    QWidget* handled = nullptr;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == handled || steps.empty() || !modal->isVisible()) return;
      handled = modal;
      Step step = std::move(steps.front());
      steps.pop_front();
      step(modal);
      if (modal->isVisible()) static_cast<QDialog*>(modal)->reject();
    });
    poll.start();
    QAction* add = frame.findChild<QAction*>("AddEntry");
    EXPECT_TRUE(add && add->isEnabled());
    if (add) add->trigger();
    return steps.empty();
  }
  static Step Enter(const char* mode, const char* text) {
    return [=](QWidget* w) {
      auto* dialog = qobject_cast<CAddEntryDlg*>(w);
      ASSERT_NE(dialog, nullptr);
      auto* ok = dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok);
      EXPECT_FALSE(ok->isEnabled());
      dialog->findChild<QRadioButton*>(mode)->click();
      dialog->findChild<QLineEdit*>(std::string(mode) == "byId" ? "discId" : "toc")->setText(text);
      ok->click();
    };
  }
  static void Cancel(QWidget* w) { static_cast<QDialog*>(w)->reject(); }
  bool Exists(uint32_t id) {
    Ref<ICatalogueRecord> r;
    return SUCCEEDED(doc_.database()->OpenRecord(kRecordKindDisc, id, 0, r.Put()));
  }
};

TEST_F(AddEntryTest, ANewDiscGetsTheSheetAndIsStoredOnlyWhenItSaves) {
  CMainFrame frame(&doc_);
  frame.ShowContentBand(true);
  CDiscPropSheet::RememberedPage(false) = 4;
  // From a table of contents: the player's id and track times.
  EXPECT_TRUE(AddThrough(frame, {Enter("byToc", "150 20262 40625 57378"), [](QWidget* w) {
                               auto* sheet = qobject_cast<CDiscPropSheet*>(w);
                               ASSERT_NE(sheet, nullptr);
                               EXPECT_EQ(sheet->GetActiveIndex(), 0);
                               Control<QComboBox>(*sheet, 0, "artist")->setCurrentText("By Hand");
                               Control<QLineEdit>(*sheet, 0, "title")->setText("Typed In");
                               Ok(*sheet);
                             }}));
  Ref<ICatalogueRecord> added;
  ASSERT_EQ(doc_.database()->OpenRecord(kRecordKindDisc, 0x1502FB03, 0, added.Put()), S_OK);
  for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
           {"Artist", "By Hand"}, {"Title", "Typed In"}, {"TrackCount", "i:3"},
           {"1stTrackOffset", "i:150"}, {"Time1", "i:20112"}, {"Time3", "i:16753"},
           {"Category", "<missing>"}}) {
    EXPECT_EQ(rekka::testing::GetText(added.Get(), field), value) << field;
  }
  // The tree files it under its artist.
  ContentTreeModel* tree = frame.tree()->tree_model();
  QModelIndex artists = tree->ChildByText({}, "By 'Artist'");
  if (tree->canFetchMore(artists)) tree->fetchMore(artists);
  EXPECT_TRUE(tree->ChildByText(artists, "By Hand").isValid());
  // Typed, then the sheet cancelled, or the dialog itself: nothing added.
  EXPECT_TRUE(AddThrough(frame, {Enter("byId", "7a0b2c09"), Cancel}));
  EXPECT_TRUE(AddThrough(frame, {Cancel}));
  EXPECT_FALSE(Exists(0x7a0b2c09));
  EXPECT_EQ(Stored("Title"), "Album");
}

// An id already in the catalogue opens that disc's own sheet; nothing of it
// is overwritten.
TEST_F(AddEntryTest, AnIdAlreadyThereOpensThatDiscsSheet) {
  CMainFrame frame(&doc_);
  EXPECT_TRUE(AddThrough(frame, {Enter("byId", "0B0C0D0E"), [](QWidget* w) {
                               auto* sheet = qobject_cast<CDiscPropSheet*>(w);
                               ASSERT_NE(sheet, nullptr);
                               EXPECT_EQ(Control<QLineEdit>(*sheet, 0, "title")->text(), "Album");
                               Ok(*sheet);
                             }}));
  EXPECT_EQ(Stored("Title"), "Album");
  EXPECT_EQ(Stored("Track1"), "Song 1");
  EXPECT_EQ(Stored("TrackCount"), "i:3");
}

}  // namespace
}  // namespace rekkaapp::testing
