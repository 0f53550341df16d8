// Changes another program makes to the open catalogue, arriving while the
// browser is in the middle of something that lets events run: a long
// expansion of the content tree, an import with its progress window and
// collision question, a property sheet. Each is applied once the browser is
// quiet again. And the page shown follows such changes, keeping its place.
// Catalogues are made by importing CDDB disc files with rekkatool, the
// changes by rekkatool in its own process, against the real main frame.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "include/plugin.h"
#include "platform/com/component.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/frame/main_frame.h"
#include "rekkaapp/plugins/plugin_host.h"
#include "rekkaapp/tests/browser_fixture.h"
#include "rekkaapp/tests/private_runtime_dir.h"
#include "rekkaapp/tree/content_tree.h"
#include "rekkaapp/view/content_view.h"
#include "rekkaapp/view/page_address.h"

namespace rekkaapp::testing {
namespace {

// Discs of one category, enough that expanding it takes the tree several
// looks at the event queue.
constexpr int kManyDiscs = 300000;

// A disc id as the generated CDDB files have them (never 0, 8 tracks).
uint32_t GeneratedId(int i) {
  return static_cast<uint32_t>((i % 255) << 24 | ((1800 + i / 255) % 0xFFFF) << 8 | 8);
}

// One CDDB disc file entry: artist and title, eight tracks.
std::string XmcdDisc(int i, const std::string& artist) {
  std::string out = "# xmcd\n#\n# Track frame offsets:\n";
  int offset = 150;
  for (int t = 0; t < 8; ++t, offset += 200 * 75) out += "#\t" + std::to_string(offset) + "\n";
  char id[16];
  std::snprintf(id, sizeof id, "%08x", GeneratedId(i));
  out += "#\n# Disc length: " + std::to_string(offset / 75 + 2) + " seconds\n#\n# Revision: 1\n#\n";
  out += std::string("DISCID=") + id + "\nDTITLE=" + artist + " / Album " + std::to_string(i) +
         "\nDYEAR=1999\nDGENRE=Rock\n";
  for (int t = 0; t < 8; ++t) out += "TTITLE" + std::to_string(t) + "=Song " + std::to_string(t) + "\n";
  out += "EXTD=\n";
  for (int t = 0; t < 8; ++t) out += "EXTT" + std::to_string(t) + "=\n";
  return out + "PLAYORDER=\n";
}

// A plug-in that lets another program write while it runs: it asks about a
// disc that exists (the collision question stays open for a while), then
// reports progress for a while, noting whether the browser applied an
// outside change meanwhile.
class SlowImporter final
    : public vantrel::com::Object<SlowImporter, vantrel::com::Implements<IImporter, IID_IImporter>> {
 public:
  HRESULT GetName(BSTR* name) override {
    *name = SysAllocString(u"Slow");
    return S_OK;
  }
  HRESULT Import(ICatalogue* db, IPluginSite* site, uint32_t, const OLECHAR*) override {
    while_running();
    Ref<ICatalogueRecord> record;
    db->OpenRecord(kRecordKindDisc, asked, 0, record.Put());
    uint32_t answer = 0;
    site->QueryOverwrite(record.Get(), &answer);
    QElapsedTimer clock;
    clock.start();
    for (uint32_t step = 0; clock.elapsed() < 600; ++step) {
      site->SetProgress(step % 100, 100);
      QThread::msleep(10);
    }
    at_end();
    return S_OK;
  }

  std::function<void()> while_running;
  std::function<void()> at_end;
  uint32_t asked = 0;
};

// Closes each modal window once it has been up for a while, as a person
// who reads it first: the collision question by its "&Skip" button.
class SlowAnswerer {
 public:
  SlowAnswerer() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal->objectName() == "progressDlg") return;
      if (modal != seen_) {
        seen_ = modal;
        up_.restart();
      } else if (up_.elapsed() > 300) {
        ++answered;
        if (auto* skip = modal->findChild<QPushButton*>("skip")) {
          skip->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->accept();
        }
      }
    });
    timer_.start();
  }
  int answered = 0;

 private:
  QTimer timer_;
  QPointer<QWidget> seen_;
  QElapsedTimer up_;
};

class OutsideChangeTest : public BrowserTest {
 protected:
  // Its large imports hold the catalogue mutex for seconds: a mutex of its
  // own, so that the tests running beside it are not held up.
  testing::PrivateRuntimeDir runtime_;

  // A catalogue of `count` discs in the category "rock", imported from a
  // CDDB disc file; artists from artist(i).
  std::string ImportCatalogue(const std::string& name, int count,
                              const std::function<std::string(int)>& artist) {
    const std::string xmcd = PathOf(name + ".xmcd");
    {
      std::ofstream out(xmcd);
      for (int i = 0; i < count; ++i) out << XmcdDisc(i, artist(i));
    }
    const std::string path = PathOf(name);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{REKKATOOL_PATH, "create", path},
          {REKKATOOL_PATH, "import-xmcd", path, "--category", "rock", "--existing", "update", xmcd}}) {
      auto r = vantrel::testing::RunProcess(args);
      EXPECT_EQ(r.exit_code, 0) << r.output;
    }
    return path;
  }

  // Opens the catalogue in a shown main frame with its content tree.
  void Start(const std::string& path) {
    frame_ = std::make_unique<CMainFrame>(&doc_);
    frame_->resize(900, 640);
    frame_->show();
    frame_->ShowContentBand(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    ASSERT_TRUE(doc_.OpenDocument(path, false));
    doc_.watch()->set_interval_ms(20);
    ASSERT_TRUE(WaitFor([&] { return PageText().contains("discs"); }));
    QObject::connect(tree_model(), &QAbstractItemModel::modelReset, [this] { ++resets_; });
    QObject::connect(&doc_, &CBrowserDoc::changedOutside, [this] { ++notices_; });
  }

  // rekkatool, as another program, sets a field.
  void Put(uint32_t disc, const char* field, const char* value) {
    char id[16];
    std::snprintf(id, sizeof id, "%08x", disc);
    auto r = vantrel::testing::RunProcess({REKKATOOL_PATH, "put", doc_.path(), id, field, value});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  CContentTree* tree() const { return frame_->tree(); }
  ContentTreeModel* tree_model() const { return tree()->tree_model(); }
  QModelIndex Group(const char* field) const {
    return tree_model()->ChildByText({}, QStringLiteral("By '%1'").arg(field));
  }
  QModelIndex Rock() const { return tree_model()->ChildByText(Group("Category"), "rock"); }

  // A click on the item's expand button, as a person opens it.
  void ClickExpander(const QModelIndex& item) {
    tree()->scrollTo(item);
    const QRect rect = tree()->visualRect(item);
    const QPoint button(rect.left() - tree()->indentation() / 2, rect.center().y());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, button);
  }

  // Every item as the catalogue has it: disc items have no children, and
  // every child's parent is the item it hangs under.
  void ExpectWellFormed(const QModelIndex& parent) const {
    ContentTreeModel* m = tree_model();
    for (int row = 0; row < m->rowCount(parent); ++row) {
      QModelIndex child = m->index(row, 0, parent);
      ASSERT_EQ(m->parent(child), parent);
      if (m->IsDisc(child)) {
        ASSERT_EQ(m->rowCount(child), 0) << child.data().toString().toStdString();
        ASSERT_FALSE(m->hasChildren(child));
      } else {
        ExpectWellFormed(child);
      }
    }
  }

  QString PageText() const { return frame_->view()->GetBrowser()->toPlainText(); }

  CBrowserDoc doc_;
  std::unique_ptr<CMainFrame> frame_;
  int resets_ = 0;
  int notices_ = 0;
};

TEST_F(OutsideChangeTest, ChangeDuringALongExpansionIsAppliedAfterIt) {
  Start(ImportCatalogue("many.rkc", kManyDiscs, [](int i) { return "Band " + std::to_string(i % 40); }));
  ClickExpander(Group("Category"));
  ASSERT_TRUE(Rock().isValid());

  const uint32_t arrived = GeneratedId(kManyDiscs + 1);
  Put(arrived, "Artist", "Arrived");
  Put(arrived, "Category", "rock");
  resets_ = 0;
  ClickExpander(Rock());
  // The change came in while the discs were read (else this catalogue is
  // too small to show anything); the expansion finished whole with what it
  // had begun, and nothing was rebuilt under it.
  ASSERT_TRUE(doc_.busy()->held());
  EXPECT_EQ(resets_, 0);
  EXPECT_EQ(tree_model()->rowCount(Rock()), kManyDiscs);
  ExpectWellFormed({});

  // Then the change is applied: the disc is there, what was open is open.
  ASSERT_TRUE(WaitFor([&] { return tree_model()->rowCount(Rock()) == kManyDiscs + 1; }));
  EXPECT_TRUE(tree_model()->ChildByText(Rock(), "Arrived : Unknown CD").isValid());
  EXPECT_TRUE(tree()->isExpanded(Rock()));
  ExpectWellFormed({});
  EXPECT_TRUE(WaitFor([&] { return PageText().contains(QString("%1 discs").arg(kManyDiscs + 1)); }));
}

// The import host's progress window and its collision question let events
// run while the plug-in holds the catalogue: a change another program makes
// meanwhile is not applied until the import is over.
TEST_F(OutsideChangeTest, ChangeDuringAnImportIsAppliedAfterIt) {
  Start(ImportCatalogue("host.rkc", 40, [](int i) { return "Band " + std::to_string(i % 4); }));
  ClickExpander(Group("Artist"));
  SlowImporter* made = nullptr;
  SlowImporter::NewObject(&made);
  auto importer = Ref<SlowImporter>::Adopt(made);
  importer->asked = GeneratedId(0);
  importer->while_running = [&] { Put(GeneratedId(41), "Artist", "Arrived"); };
  bool held = false;
  int notices_during = -1, resets_during = -1;
  importer->at_end = [&] {
    held = doc_.busy()->held();
    notices_during = notices_;
    resets_during = resets_;
  };
  SlowAnswerer answerer;
  auto* host = frame_->findChild<CPluginHost*>();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->RunChosen(PluginEntry{"Slow", Ref<IUnknown>::Share(static_cast<IImporter*>(made))},
                            PluginMode::kImport),
            S_OK);
  EXPECT_EQ(answerer.answered, 1);  // the question was open a while
  EXPECT_TRUE(held);
  EXPECT_EQ(notices_during, 0);
  EXPECT_EQ(resets_during, 0);
  // The refresh after the import shows the change; the notice held back
  // brings nothing more.
  ASSERT_TRUE(WaitFor([&] {
    return tree_model()->ChildByText(Group("Artist"), "Arrived").isValid() &&
           PageText().contains("41 discs");
  }));
  EXPECT_TRUE(tree()->isExpanded(Group("Artist")));
  QTest::qWait(200);
  EXPECT_FALSE(doc_.busy()->held());
}

// A property sheet is modal: while it is open another program's change
// waits, then the tree and the page show it.
TEST_F(OutsideChangeTest, ChangeWhileASheetIsOpenIsAppliedWhenItCloses) {
  Start(ImportCatalogue("sheet.rkc", 40, [](int i) { return "Band " + std::to_string(i % 4); }));
  ClickExpander(Group("Artist"));
  int notices_during = -1, resets_during = -1;
  bool held = false;
  doc_.set_sheet_runner([&](ICatalogueRecord*, uint32_t, int) {
    QDialog sheet(frame_.get());
    QTimer::singleShot(0, [&] { Put(GeneratedId(41), "Artist", "Arrived"); });
    QTimer::singleShot(400, [&] {
      held = doc_.busy()->held();
      notices_during = notices_;
      resets_during = resets_;
      sheet.reject();
    });
    sheet.exec();
  });
  doc_.ShowDiscProperties(GeneratedId(3));
  EXPECT_TRUE(held);
  EXPECT_EQ(notices_during, 0);
  EXPECT_EQ(resets_during, 0);
  ASSERT_TRUE(WaitFor([&] {
    return tree_model()->ChildByText(Group("Artist"), "Arrived").isValid() &&
           PageText().contains("41 discs");
  }));
  EXPECT_EQ(notices_, 1);
}

// The page shown is made again when another program changes the catalogue:
// a letter page in the same place, a disc page of a deleted disc gives way
// to the start page as a delete in the browser does.
TEST_F(OutsideChangeTest, PageShownFollowsOutsideChangesInItsPlace) {
  Start(ImportCatalogue("pages.rkc", 400, [](int i) { return "Artist " + std::to_string(1000 + i); }));
  CContentView* view = frame_->view();
  QTextBrowser* browser = view->GetBrowser();
  const QString letter = QString::fromStdString("rekka:" + doc_.path() + "?alpha=A");
  int completed = 0;
  QObject::connect(view, &CInfoView::navigateComplete, [&] { ++completed; });
  view->Navigate(letter);
  ASSERT_TRUE(WaitFor([&] { return completed > 0 && PageText().contains("Artist 1399"); }));
  QScrollBar* bar = browser->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 1000);
  bar->setValue(bar->maximum() / 2);
  const int place = bar->value();

  Put(GeneratedId(401), "Artist", "Artist 1200b");
  ASSERT_TRUE(WaitFor([&] { return PageText().contains("Artist 1200b"); }));
  EXPECT_EQ(view->LocationURL(), letter);
  EXPECT_EQ(bar->value(), place);

  // A disc page is read through a database object, which rewrites the file
  // as every access does, reads by other programs too: none is a change.
  const QString disc = QString::fromStdString(DiscPageAddress(doc_.path(), GeneratedId(7)));
  view->Navigate(disc);
  ASSERT_TRUE(WaitFor([&] { return view->LocationURL() == disc; }));
  char id[16];
  std::snprintf(id, sizeof id, "%08x", GeneratedId(7));
  auto got = vantrel::testing::RunProcess({REKKATOOL_PATH, "get", doc_.path(), id, "Artist"});
  ASSERT_EQ(got.exit_code, 0) << got.output;
  const int notices = notices_;
  QTest::qWait(200);
  EXPECT_EQ(notices_, notices);
  Put(GeneratedId(7), "Title", "Retitled");
  ASSERT_TRUE(WaitFor([&] { return PageText().contains("Retitled"); }));
  auto r = vantrel::testing::RunProcess({REKKATOOL_PATH, "delete", doc_.path(), id});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  ASSERT_TRUE(WaitFor([&] { return view->Shown().kind == ShownPage::Kind::kOther; }));
  EXPECT_EQ(view->LocationURL().toStdString(), StartPageAddress(doc_.path()));
  EXPECT_TRUE(WaitFor([&] { return PageText().contains("400 discs"); }));
}

// The catalogue deleted while it is shown, then put back; and replaced by a
// compacted copy: nothing breaks, the tree and the page show each state,
// and the browser writes nothing over what came back.
TEST_F(OutsideChangeTest, CatalogueDeletedOrReplacedWhileShown) {
  const std::string path =
      ImportCatalogue("gone.rkc", 40, [](int i) { return "Band " + std::to_string(i % 4); });
  Start(path);
  ClickExpander(Group("Artist"));
  const std::string aside = path + ".aside";
  ASSERT_EQ(std::rename(path.c_str(), aside.c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return tree_model()->rowCount({}) == 0; }));
  EXPECT_TRUE(WaitFor([&] { return PageText().contains("cannot be found"); }));

  ASSERT_EQ(std::rename(aside.c_str(), path.c_str()), 0);
  ASSERT_TRUE(WaitFor([&] { return Group("Artist").isValid() && PageText().contains("40 discs"); }));

  const int before = notices_;
  auto r = vantrel::testing::RunProcess({REKKATOOL_PATH, "compact", path});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  Put(GeneratedId(41), "Artist", "Arrived");
  ClickExpander(Group("Artist"));
  ASSERT_TRUE(WaitFor([&] {
    return tree_model()->ChildByText(Group("Artist"), "Arrived").isValid() &&
           PageText().contains("41 discs");
  }));
  EXPECT_GT(notices_, before);
  auto listed = vantrel::testing::RunProcess({REKKATOOL_PATH, "list", path});
  EXPECT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), 41);
}

}  // namespace
}  // namespace rekkaapp::testing
