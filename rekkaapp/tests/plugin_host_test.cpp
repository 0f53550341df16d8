// The import/export host on the offscreen platform: the plug-in lists from
// the registry, the collision question answered by clicking its buttons,
// the summary and error messages, and cancelling a real import part way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <functional>

#include "include/plugin.h"
#include "platform/com/component.h"
#include "platform/storage/compound_file.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/document/record_fields.h"
#include "rekkaapp/plugins/collision_dlg.h"
#include "rekkaapp/plugins/percent_progress_ctrl.h"
#include "rekkaapp/plugins/plugin_choice_dlg.h"
#include "rekkaapp/plugins/plugin_host.h"
#include "rekkaapp/plugins/progress_dlg.h"
#include "rekkaapp/plugins/result_dlg.h"
#include "rekkaapp/tests/browser_fixture.h"

namespace rekkaapp::testing {
namespace {

// Answers every modal window as it comes up, until stopped.
class ModalAnswerer {
 public:
  // Modal windows run their own event loop inside the call under test, so a repeating timer is the
  // way to reach them. The same window may be handed over on many ticks while it stays open, so
  // `answer` has to bear being called again for it.
  explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) answer_(modal);
    });
    timer_.start();
  }

 private:
  std::function<void(QWidget*)> answer_;
  // Destroyed before answer_, being declared after it; the answering ends with the scope of the
  // ModalAnswerer.
  QTimer timer_;
};

// A plug-in of the test's own: it asks about each of the discs it is given,
// then reports a result and returns what it is told to.
class StandInImporter final
    : public vantrel::com::Object<StandInImporter, vantrel::com::Implements<IImporter, IID_IImporter>> {
 public:
  // The string is allocated here and belongs to the caller, as COM asks of out parameters.
  HRESULT GetName(BSTR* name) override {
    *name = SysAllocString(u"Stand-in");
    return S_OK;
  }
  // Asks about each disc in turn and goes on even after a failed question, so the test can see
  // what the host replies once the user has aborted.
  HRESULT Import(ICatalogue* db, IPluginSite* site, uint32_t, const OLECHAR*) override {
    for (uint32_t disc : discs) {
      Ref<ICatalogueRecord> record;
      db->OpenRecord(kRecordKindDisc, disc, 0, record.Put());
      uint32_t answer = 0;
      HRESULT hr = site->QueryOverwrite(record.Get(), &answer);
      // A failed call has no answer, so its error code is stored in the same list in its place.
      answers.push_back(FAILED(hr) ? static_cast<uint32_t>(hr) : answer);
    }
    site->SetProgress(1, 2);
    if (report) site->ReportResult(&result);
    // The outcome is independent of the reported result, which lets a test combine a failure with
    // a full report.
    return outcome;
  }

  std::vector<uint32_t> discs;
  std::vector<uint32_t> answers;
  // Skipped is not declared valid, as a plug-in that does not count it.
  PluginResult result{24, kResultValidProcessed | kResultValidCreated | kResultValidUpdated, 5, 3,
                      2, 0};
  bool report = true;
  HRESULT outcome = S_OK;
};

class PluginHostTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // Registers the plug-ins' library from a separate process, which is how ListPlugins and
    // CoCreateInstance come to find them. A failure stops the test here and shows the tool's
    // output.
    auto reg = vantrel::testing::RunProcess({REGSVR_PATH, TUNEPORT_LIBRARY_PATH});
    ASSERT_EQ(reg.exit_code, 0) << reg.output;
    // The third disc has empty texts so that the collision question has to fall back on its
    // "Unknown" names. The numbers all begin with 0a, apart from those used by the imports below.
    path_ = MakeCatalogue("host.rkc", {{0x0a000001, "Band", "One", "rock"},
                                       {0x0a000002, "Band", "Two", "rock"},
                                       {0x0a000003, "", "", ""},
                                       {0x0a000004, "Trio", "Four", "jazz"}});
    ASSERT_TRUE(doc_.OpenDocument(path_, false));
  }

  static PluginEntry EntryOf(IUnknown* plugin) {
    return PluginEntry{"test", Ref<IUnknown>::Share(plugin)};
  }

  // The real CDDB importer, given its file and category as a host would.
  static Ref<IImporter> CddbImporterOf(const std::string& file, const char16_t* category) {
    // Returns an empty Ref if the class cannot be created or does not offer its options interface;
    // callers assert on that before use.
    Ref<IImporter> importer;
    Ref<ICddbImportOptions> options;
    if (FAILED(CoCreateInstance(CLSID_CddbPlugin, nullptr, CLSCTX_INPROC_SERVER, IID_IImporter,
                                importer.PutVoid())) ||
        FAILED(importer.As(IID_ICddbImportOptions, &options))) {
      return {};
    }
    std::u16string wide = vantrel::text::Utf8ToUtf16(file);
    // Holds a bare pointer into `wide`, which therefore has to stay alive and unchanged through
    // SetFiles.
    const OLECHAR* paths[] = {wide.c_str()};
    options->SetFiles(1, paths);
    options->SetCategory(category);
    return importer;
  }

  static QStringList Names(PluginMode mode) {
    QStringList names;
    for (const PluginEntry& e : ListPlugins(mode)) names << e.name;
    return names;
  }

  std::string path_;
  CBrowserDoc doc_;
  QWidget window_;
};

TEST_F(PluginHostTest, ChoiceListsImportersAndExportersSortedByName) {
  EXPECT_EQ(Names(PluginMode::kImport), QStringList({"CDDB Native Format", "Tunebay 2.0 Database"}));
  EXPECT_EQ(Names(PluginMode::kExport),
            QStringList({"CDDB Disc Files (xmcd)", "CSV File (all discs and tracks)"}));

  // The dialog is driven without exec(), so no event loop is needed. The OK button stays disabled
  // until a row is chosen, and accept() turns that row into the choice: row 1 is the CSV exporter,
  // second in the sorted list.
  CPluginChoiceDlg choice(PluginMode::kExport, &window_);
  EXPECT_EQ(choice.windowTitle(), "Export");
  EXPECT_EQ(choice.ok_button()->text(), "E&xport");
  EXPECT_FALSE(choice.ok_button()->isEnabled());
  choice.list()->setCurrentRow(1);
  EXPECT_TRUE(choice.ok_button()->isEnabled());
  choice.accept();
  ASSERT_TRUE(choice.choice().has_value());
  EXPECT_EQ(choice.choice()->name, "CSV File (all discs and tracks)");
}

TEST_F(PluginHostTest, WithoutPluginsTheChoiceSaysSo) {
  vantrel::testing::TempConfigDir empty;  // a registry without the Plugins key
  // Registers only the main library into the new, empty registry; the plug-ins registered in SetUp
  // are not seen from here.
  auto reg = vantrel::testing::RunProcess({REGSVR_PATH, REKKA_LIBRARY_PATH});
  ASSERT_EQ(reg.exit_code, 0);
  for (PluginMode mode : {PluginMode::kImport, PluginMode::kExport}) {
    CPluginChoiceDlg choice(mode, &window_);
    // No ModalAnswerer is running, so exec() has to give its message and return by itself; a
    // window that waited for input would hang the test.
    EXPECT_EQ(choice.exec(), QDialog::Rejected);
  }
  EXPECT_EQ(messages_, std::vector<std::string>({"No import plugins were found.",
                                                 "No export plugins were found."}));
}

// Each way out of the collision question, and what the plug-in gets.
TEST_F(PluginHostTest, CollisionAnswersReachThePlugin) {
  struct Answer {
    const char* button;  // null: the dialog is closed otherwise
    bool all;
  };
  const Answer script[] = {{"update", false}, {"skip", true}, {"abort", false}, {nullptr, false}};
  size_t next = 0;
  QStringList questions;
  QStringList summary;
  ModalAnswerer answerer([&](QWidget* modal) {
    if (auto* collision = qobject_cast<CCollisionDlg*>(modal)) {
      questions << collision->message()->text();
      const Answer& a = script[next++];
      collision->apply_box()->setChecked(a.all);
      if (a.button) {
        collision->findChild<QPushButton*>(a.button)->click();
      } else {
        collision->reject();
      }
    } else if (auto* result = qobject_cast<CResultDlg*>(modal)) {
      summary = result->values();
      result->accept();
    }
  });
  StandInImporter* plugin = nullptr;
  StandInImporter::NewObject(&plugin);
  auto held = Ref<StandInImporter>::Adopt(plugin);
  plugin->discs = {0x0a000001, 0x0a000002, 0x0a000003, 0x0a000004};
  CPluginHost host(&doc_, &window_);
  QSignalSpy refreshed(&host, &CPluginHost::importFinished);
  EXPECT_EQ(host.RunChosen(EntryOf(static_cast<IImporter*>(plugin)), PluginMode::kImport), S_OK);

  // Closing the question otherwise than by a button is Abort.
  EXPECT_EQ(plugin->answers, std::vector<uint32_t>({1u, 0x10002u, 3u, 3u}));
  ASSERT_EQ(questions.size(), 4);
  EXPECT_EQ(questions[0], "Record 0a000001 already exists.\nTags:\nBand - \"Band\"\nAlbum - \"One\"");
  EXPECT_EQ(questions[2],
            "Record 0a000003 already exists.\nTags:\nBand - \"Unknown Artist\"\nAlbum - \"Unknown CD\"");
  EXPECT_EQ(summary, QStringList({"5", "3", "2", ""}));
  EXPECT_EQ(refreshed.count(), 1);
}

// What the user is told after the plug-in returns.
TEST_F(PluginHostTest, OutcomesGiveTheSummaryOrTheErrorMessage) {
  struct Case {
    HRESULT outcome;
    bool report;
    PluginMode mode;
    std::vector<std::string> messages;
    bool summary;
  };
  // A reported result leads to the summary after success and after E_ABORT. A storage error
  // replaces it with a message, even though a result was reported. The last case is a failure code
  // without a report, for which nothing is shown at all.
  const Case cases[] = {
      {S_OK, true, PluginMode::kImport, {}, true},
      {S_OK, false, PluginMode::kImport, {}, false},
      {E_ABORT, true, PluginMode::kImport, {}, true},
      {STG_E_MEDIUMFULL, true, PluginMode::kImport,
       {"Import error.\nThere is not enough space on the disk."}, false},
      {static_cast<HRESULT>(0x80041234), false, PluginMode::kImport, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    messages_.clear();
    bool summary = false;
    ModalAnswerer answerer([&](QWidget* modal) {
      // Kept once true, since the timer may call this for other windows too.
      summary = summary || qobject_cast<CResultDlg*>(modal);
      // Accepts whatever dialog is open, so that RunChosen can come to its end in each case.
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->accept();
    });
    StandInImporter* plugin = nullptr;
    StandInImporter::NewObject(&plugin);
    auto held = Ref<StandInImporter>::Adopt(plugin);
    plugin->outcome = c.outcome;
    plugin->report = c.report;
    CPluginHost host(&doc_, &window_);
    host.RunChosen(EntryOf(static_cast<IImporter*>(plugin)), c.mode);
    EXPECT_EQ(messages_, c.messages);
    EXPECT_EQ(summary, c.summary);
  }
}

// The real CDDB importer meets a stored disc; Escape and closing the
// question's window are Abort: the stored record stays as it was and the
// import stops there (the disc after it is not stored), and the summary
// tells what was done until then.
TEST_F(PluginHostTest, EscapeOrClosingTheQuestionKeepsTheRecordAndStopsTheImport) {
  enum class Way { kEscape, kClose };
  uint32_t next_id = 0x0c000001;
  for (Way way : {Way::kEscape, Way::kClose}) {
    SCOPED_TRACE(way == Way::kEscape ? "escape" : "close");
    const uint32_t before = next_id++;
    const uint32_t after = next_id++;
    char text[512];
    std::snprintf(text, sizeof text,
                  "# xmcd\nDISCID=%08x\nDTITLE=New / Before\nTTITLE0=Song\n.\n"
                  "# xmcd\nDISCID=0a000001\nDTITLE=Changed / Changed\nTTITLE0=Other\n.\n"
                  "# xmcd\nDISCID=%08x\nDTITLE=New / After\nTTITLE0=Song\n.\n",
                  before, after);
    const std::string file = PathOf("collide.xmcd");
    std::ofstream(file) << text;
    Ref<IImporter> importer = CddbImporterOf(file, u"misc");
    ASSERT_TRUE(importer);
    int asked = 0;
    QStringList summary;
    ModalAnswerer answerer([&](QWidget* modal) {
      if (auto* collision = qobject_cast<CCollisionDlg*>(modal)) {
        ++asked;
        if (way == Way::kEscape) {
          QWidget* focus = collision->focusWidget();
          QTest::keyClick(focus ? focus : collision, Qt::Key_Escape);
        } else {
          collision->windowHandle()->close();
        }
      } else if (auto* result = qobject_cast<CResultDlg*>(modal)) {
        summary = result->values();
        result->accept();
      }
    });
    CPluginHost host(&doc_, &window_);
    EXPECT_EQ(host.RunChosen(EntryOf(importer.Get()), PluginMode::kImport), S_OK);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(summary, QStringList({"1", "1", "0", "0"}));

    Ref<ICatalogueRecord> kept;
    ASSERT_EQ(doc_.database()->OpenRecord(kRecordKindDisc, 0x0a000001, 0, kept.Put()), S_OK);
    EXPECT_EQ(GetStringField(kept.Get(), "Artist", ""), "Band");
    EXPECT_EQ(GetStringField(kept.Get(), "Title", ""), "One");
    EXPECT_EQ(GetStringField(kept.Get(), "Track1", ""), "Song 1");
    Ref<ICatalogueRecord> r;
    EXPECT_EQ(doc_.database()->OpenRecord(kRecordKindDisc, before, 0, r.Put()), S_OK);
    EXPECT_TRUE(FAILED(doc_.database()->OpenRecord(kRecordKindDisc, after, 0, r.Put())));
  }
}

// Each summary tells what its run did: the discs skipped at the question,
// and for an export what was written rather than records created.
TEST_F(PluginHostTest, TheSummaryShowsSkippedDiscsAndWhatAnExportWrote) {
  std::string text;
  for (uint32_t id : {0x0a000001u, 0x0a000002u, 0x0a000003u, 0x0a000004u, 0x0d000001u}) {
    char disc[160];
    std::snprintf(disc, sizeof disc, "# xmcd\nDISCID=%08x\nDTITLE=Other / Disc\nTTITLE0=x\n.\n", id);
    text += disc;
  }
  const std::string file = PathOf("again.xmcd");
  std::ofstream(file) << text;
  AddDiscs(doc_.database(), {{0x0e000001, "Band", "No tracks", "rock", 0}});
  const std::string folder = PathOf("exported");
  std::filesystem::create_directory(folder);

  QStringList labels;
  QStringList values;
  ModalAnswerer answerer([&](QWidget* modal) {
    if (auto* collision = qobject_cast<CCollisionDlg*>(modal)) {
      collision->apply_box()->setChecked(true);
      collision->findChild<QPushButton*>("skip")->click();
    } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      // The whole path typed, not selectFile: that one goes by the folder
      // listing, which a busy machine may not have filled in yet.
      files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(folder));
      QMetaObject::invokeMethod(files, "accept");
    } else if (auto* result = qobject_cast<CResultDlg*>(modal)) {
      labels = result->labels();
      values = result->values();
      result->accept();
    }
  });
  CPluginHost host(&doc_, &window_);
  Ref<IImporter> importer = CddbImporterOf(file, u"misc");
  ASSERT_TRUE(importer);
  EXPECT_EQ(host.RunChosen(EntryOf(importer.Get()), PluginMode::kImport), S_OK);
  EXPECT_EQ(labels, QStringList({"Records processed:", "New records created:", "Records updated:",
                                 "Skipped:"}));
  EXPECT_EQ(values, QStringList({"5", "1", "0", "4"}));

  // Six discs now; the one without tracks has no disc file.
  Ref<IExporter> exporter;
  ASSERT_EQ(CoCreateInstance(CLSID_XmcdExportPlugin, nullptr, CLSCTX_INPROC_SERVER, IID_IExporter,
                             exporter.PutVoid()),
            S_OK);
  EXPECT_EQ(host.RunChosen(EntryOf(exporter.Get()), PluginMode::kExport), S_OK);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(labels, QStringList({"Records processed:", "Discs exported:", "Skipped:"}));
  EXPECT_EQ(values, QStringList({"6", "5", "1"}));
  EXPECT_TRUE(std::filesystem::exists(folder + "/misc/0d000001"));
}

// Cancel in the progress window part way through 100,000 discs (enough for
// the window to be looked at many times): the import stops with E_ABORT,
// and every disc stored is whole.
TEST_F(PluginHostTest, CancelPartWayLeavesEveryStoredDiscWhole) {
  constexpr uint32_t kDiscs = 100000;
  std::string text;
  for (uint32_t i = 1; i <= kDiscs; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%08x", 0x10000000u + static_cast<unsigned>(i));
    text += "# xmcd\nDISCID=" + std::string(id) + "\nDTITLE=Band " + std::to_string(i) +
            " / Album " + std::to_string(i) + "\n";
    for (int t = 0; t < 8; ++t) text += "TTITLE" + std::to_string(t) + "=Song " + std::to_string(t) + "\n";
    text += ".\n";
  }
  const std::string file = PathOf("many.xmcd");
  std::ofstream(file) << text;

  Ref<IImporter> importer = CddbImporterOf(file, u"rock");
  ASSERT_TRUE(importer);

  int shown_percent = -1;
  bool summary = false;
  ModalAnswerer answerer([&](QWidget* modal) {
    if (auto* progress = qobject_cast<CProgressDlg*>(modal)) {
      if (progress->bar()->Percent() >= 30 && progress->cancel_button()->isEnabled()) {
        shown_percent = progress->bar()->Percent();
        progress->cancel_button()->click();
      }
    } else if (auto* result = qobject_cast<CResultDlg*>(modal)) {
      summary = true;
      result->accept();
    }
  });
  CPluginHost host(&doc_, &window_);
  EXPECT_EQ(host.RunChosen(EntryOf(importer.Get()), PluginMode::kImport), E_ABORT);
  EXPECT_GE(shown_percent, 30);
  EXPECT_TRUE(summary);
  EXPECT_TRUE(messages_.empty());

  uint32_t total = 0;
  uint32_t none[1];
  ASSERT_EQ(doc_.database()->EnumKeys(kRecordKindDisc, 0, none, &total), S_OK);
  std::vector<uint32_t> keys(total);
  ASSERT_EQ(doc_.database()->EnumKeys(kRecordKindDisc, total, keys.data(), &total), S_OK);
  const uint32_t imported = total - 4;
  EXPECT_GT(imported, 1000u);
  EXPECT_LT(imported, kDiscs);
  EXPECT_EQ(host.last_outcome().result.created, imported);
  // One access for all the reads: the discs share a bucket.
  ASSERT_EQ(doc_.database()->Lock(), S_OK);
  for (uint32_t key : keys) {
    if (key < 0x10000000u) continue;
    Ref<ICatalogueRecord> r;
    ASSERT_EQ(doc_.database()->OpenRecord(kRecordKindDisc, key, 0, r.Put()), S_OK);
    const std::string n = std::to_string(key - 0x10000000u);
    ASSERT_EQ(GetStringField(r.Get(), "Title", ""), "Album " + n);
    ASSERT_EQ(GetIntField(r.Get(), "TrackCount", 0), 8);
    ASSERT_EQ(GetStringField(r.Get(), "Track8", ""), "Song 7");
  }
  EXPECT_EQ(doc_.database()->Unlock(), S_OK);
}

// A disc file damaged half way (a record cut off by binary rubbish, then
// intact records again): every intact disc is stored, the damaged one is
// not, and the user sees the summary rather than an error.
TEST_F(PluginHostTest, ImportOfAFileDamagedHalfWayStoresTheIntactDiscs) {
  std::string text;
  for (int i = 1; i <= 20; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "%08x", 0x20000000u + static_cast<unsigned>(i));
    text += "# xmcd\nDISCID=" + std::string(id) + "\nDTITLE=Band / Album " + std::to_string(i) +
            "\nTTITLE0=Song\n";
    if (i == 10) {
      text += "TTITLE1=cut";
      text += std::string("\0\xff\xfe\x01garbage\x80\x81", 14);
      text += "\nTTITLE5=out of order\n";
    }
    text += ".\n";
  }
  const std::string file = PathOf("damaged.xmcd");
  std::ofstream(file, std::ios::binary) << text;
  Ref<IImporter> importer = CddbImporterOf(file, u"misc");
  ASSERT_TRUE(importer);
  QStringList summary;
  ModalAnswerer answerer([&](QWidget* modal) {
    if (auto* result = qobject_cast<CResultDlg*>(modal)) {
      summary = result->values();
      result->accept();
    }
  });
  CPluginHost host(&doc_, &window_);
  EXPECT_EQ(host.RunChosen(EntryOf(importer.Get()), PluginMode::kImport), S_OK);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(summary, QStringList({"19", "19", "0", "0"}));
  for (uint32_t i = 1; i <= 20; ++i) {
    Ref<ICatalogueRecord> r;
    const HRESULT hr = doc_.database()->OpenRecord(kRecordKindDisc, 0x20000000u + i, 0, r.Put());
    EXPECT_EQ(SUCCEEDED(hr), i != 10) << i;
  }
}

// An import through the host into a catalogue that has a quarter of it free
// (here 2 MB that some earlier change left) gives that space back, as
// rekkatool's imports do.
TEST_F(PluginHostTest, AnImportIntoASparseCatalogueCompactsIt) {
  {
    vantrel::storage::StoragePtr root;
    vantrel::storage::StreamPtr padding;
    ASSERT_EQ(vantrel::storage::OpenCompoundFile(path_, &root), S_OK);
    ASSERT_EQ(root->CreateStream(u"padding", &padding), S_OK);
    ASSERT_EQ(padding->SetSize(2u << 20), S_OK);
    // The stream is let go before its element is destroyed, and leaving the block then releases
    // the storage before the import starts.
    padding.reset();
    ASSERT_EQ(root->DestroyElement(u"padding"), S_OK);
  }
  // Removing the stream frees its space inside the file without making the file shorter. This
  // makes sure of that, or the size check after the import would prove nothing.
  ASSERT_GE(std::filesystem::file_size(path_), 2u << 20);
  const std::string file = PathOf("two.xmcd");
  std::ofstream(file) << "# xmcd\nDISCID=0b000001\nDTITLE=Duo / First\nTTITLE0=Song\n.\n"
                         "# xmcd\nDISCID=0b000002\nDTITLE=Duo / Second\nTTITLE0=Song\n.\n";
  Ref<IImporter> importer = CddbImporterOf(file, u"misc");
  ASSERT_TRUE(importer);
  // The summary is modal and would otherwise wait for a click for ever.
  ModalAnswerer answerer([](QWidget* modal) {
    if (auto* result = qobject_cast<CResultDlg*>(modal)) result->accept();
  });
  CPluginHost host(&doc_, &window_);
  EXPECT_EQ(host.RunChosen(EntryOf(importer.Get()), PluginMode::kImport), S_OK);
  // 64 KB is far below the 2 MB of padding but leaves room for the six small discs.
  EXPECT_LT(std::filesystem::file_size(path_), 64u * 1024);
  // No working file may be left beside the catalogue once the compacting is done.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".compacting"));
  // Reads two old discs and both new ones through the document that was open all along, so it has
  // to go on working with the compacted catalogue.
  for (uint32_t disc : {0x0a000001u, 0x0a000004u, 0x0b000001u, 0x0b000002u}) {
    Ref<ICatalogueRecord> r;
    EXPECT_EQ(doc_.database()->OpenRecord(kRecordKindDisc, disc, 0, r.Put()), S_OK) << std::hex << disc;
  }
}

}  // namespace
}  // namespace rekkaapp::testing
