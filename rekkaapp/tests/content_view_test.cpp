// The page view against the real page server: pages arrive (index and
// letter pages from the handler's thread), history, the hand-offs to the
// property sheets, bad addresses and shortcuts.
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <fstream>

#include "platform/registry/registry.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/frame/main_frame.h"
#include "rekkaapp/tests/browser_fixture.h"
#include "rekkaapp/view/content_view.h"
#include "rekkaapp/view/page_printing.h"
#include "rekkaapp/view/page_address.h"

namespace rekkaapp {
namespace {

using testing::BrowserTest;
using vantrel::com::Ref;

// Navigates the content view to rekka: addresses of test catalogues and reads back text, location,
// history and shortcuts; a second group, on a catalogue of a thousand discs, measures where the
// laid-out text lies on screen and on paper. A page can arrive after Navigate has returned, so the
// tests run the event loop through WaitFor until navigateComplete has come. ContentViewTest counts
// those signals in completed_, which works only once CountCompletions has connected the counter,
// while WidePageTest connects anew for each page. Property sheets are replaced by a recorder that
// fills sheets_. TestView makes two handlers public so that they can be called without mouse
// events.
class TestView : public CContentView {
 public:
  using CContentView::CContentView;
  using CContentView::OnCtrlNavigate;
  using CContentView::OnPageContextMenu;
};

class ContentViewTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    // Alpha has three tracks for the track links. Beta's title carries markup and an ampersand, to
    // be shown as text and turned into a file name.
    path_ = MakeCatalogue("view.rkc", {{0x11000001, "Alpha", "First", "rock", 3},
                                       {0x11000002, "Beta", "<b>Bold</b> & Co", "jazz"}});
    view_ = std::make_unique<TestView>(&doc_);
    view_->resize(800, 600);
    // Keeps real dialogs from opening; a track of -1 stands for the sheet of the disc itself.
    doc_.set_sheet_runner([this](ICatalogueRecord*, uint32_t disc, int track) {
      sheets_.push_back({disc, track});
    });
    ASSERT_TRUE(doc_.OpenDocument(path_, false));
  }
  // Navigates and waits until the page is shown.
  bool Show(const QString& address) {
    // Read before navigating, because a page may complete inside the call. Without
    // CountCompletions the count never moves and the wait fails.
    int before = completed_;
    view_->Navigate(address);
    return WaitFor([&] { return completed_ > before; });
  }
  QString Text() const { return view_->GetBrowser()->toPlainText(); }
  // The query brings its own question mark; left empty, the address is that of the start page.
  QString Address(const char* query = "") const {
    return QString::fromStdString("rekka:" + path_) + QString::fromLatin1(query);
  }
  void CountCompletions() {
    // Called once per test, since a second connection would count each page twice.
    QObject::connect(view_.get(), &CInfoView::navigateComplete, [this] { ++completed_; });
  }
  // Runs `act` and, once the pop-up menu is open, triggers its item `text`
  // (or just closes it); returns whether that item was enabled.
  bool ChooseFromMenu(const QString& text, const std::function<void()>& act) {
    bool enabled = false;
    // The menu is expected to hold act() in an event loop of its own, so the timer is set
    // beforehand and fires inside that loop. The captured locals are still alive then, as act()
    // has not returned.
    QTimer::singleShot(50, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* a : menu->actions()) {
        if (a->text() == text) {
          enabled = a->isEnabled();
          // A disabled item is only reported, never triggered.
          if (enabled) a->trigger();
        }
      }
      // Closes the menu whether or not the item was found, so that act() can return.
      menu->close();
    });
    act();
    return enabled;
  }

  std::string path_;
  CBrowserDoc doc_;
  // Declared after doc_, so it is destroyed first and does not outlive the document it was given.
  std::unique_ptr<TestView> view_;
  std::vector<std::pair<uint32_t, int>> sheets_;
  int completed_ = 0;
};

TEST_F(ContentViewTest, FirstPageThenHistoryBackAndForwardAndRecreateDropsIt) {
  CountCompletions();
  // An empty answer means that no particular page was asked for, and the start page comes first.
  view_->set_first_page_taker([] { return QString(); });
  view_->CatalogueOpened();
  ASSERT_TRUE(WaitFor([&] { return completed_ == 1; }));
  EXPECT_EQ(view_->LocationURL(), Address());
  EXPECT_TRUE(Text().contains("The catalogue holds 2 discs."));
  EXPECT_FALSE(view_->back_available());

  ASSERT_TRUE(Show(Address("?alpha=A")));
  EXPECT_TRUE(Text().contains("First"));
  EXPECT_FALSE(Text().contains("Bold"));
  ASSERT_TRUE(Show(Address("?disc=11000001")));
  EXPECT_EQ(view_->Shown().kind, ShownPage::Kind::kDisc);
  EXPECT_TRUE(view_->CanShowProperties());
  EXPECT_TRUE(view_->back_available());

  view_->GoBack();
  // No wait after a history step: location, page kind and text must be right as soon as the call
  // returns.
  EXPECT_EQ(view_->LocationURL(), Address("?alpha=A"));
  EXPECT_EQ(view_->Shown().kind, ShownPage::Kind::kLetterList);
  EXPECT_FALSE(view_->CanShowProperties());
  view_->GoBack();
  EXPECT_EQ(view_->LocationURL(), Address());
  EXPECT_TRUE(view_->forward_available());
  view_->GoForward();
  EXPECT_EQ(view_->LocationURL(), Address("?alpha=A"));
  EXPECT_TRUE(Text().contains("First"));

  // At this point the history has the start page behind and the disc page ahead, so both
  // directions have something to lose.
  view_->RecreateBrowser();
  EXPECT_FALSE(view_->back_available());
  EXPECT_FALSE(view_->forward_available());
}

TEST_F(ContentViewTest, EntryDiscIsTheFirstPageOnceAndMarkupInTitlesStaysText) {
  CountCompletions();
  QString entry = Address("?disc=11000002");
  // Hands out the entry address once and leaves an empty string behind, so the second
  // CatalogueOpened falls back to the start page.
  view_->set_first_page_taker([&] { return std::exchange(entry, QString()); });
  view_->CatalogueOpened();
  ASSERT_TRUE(WaitFor([&] { return completed_ == 1; }));
  EXPECT_EQ(view_->LocationURL(), Address("?disc=11000002"));
  // Were the title taken as HTML, the tags would vanish and the text would read "Bold & Co".
  EXPECT_TRUE(Text().contains("<b>Bold</b> & Co")) << Text().toStdString();
  view_->CatalogueOpened();
  ASSERT_TRUE(WaitFor([&] { return completed_ == 2; }));
  EXPECT_EQ(view_->LocationURL(), Address());
}

TEST_F(ContentViewTest, AddressesThatDoNotParseOrNameNoDiscGiveAnErrorPage) {
  CountCompletions();
  std::vector<std::pair<QString, HRESULT>> failed;
  QObject::connect(view_.get(), &CInfoView::navigateFailed,
                   [&](const QString& a, HRESULT hr) { failed.push_back({a, hr}); });
  // Letter pages use capitals, so a small m does not parse. Show succeeds all the same, because
  // navigateComplete also comes for a page that failed.
  ASSERT_TRUE(Show(Address("?alpha=m")));
  EXPECT_TRUE(Text().contains("This is not a page address of the catalogue."));
  ASSERT_TRUE(Show(Address("?disc=0badbad1")));
  EXPECT_TRUE(Text().contains("The catalogue or the disc cannot be found."));
  ASSERT_TRUE(Show(QString::fromStdString("rekka:" + PathOf("none.rkc") + "?alpha=A")));
  ASSERT_EQ(failed.size(), 3u);
  // An address that does not parse has one code; a well-formed one whose disc or catalogue is
  // missing has another. The casts are needed because the constants do not fit a signed 32-bit
  // value.
  EXPECT_EQ(failed[0].second, static_cast<HRESULT>(0x800C0002u));
  EXPECT_EQ(failed[1].second, static_cast<HRESULT>(0x800C0007u));
  EXPECT_EQ(failed[2].second, static_cast<HRESULT>(0x800C0007u));
  // The failed pages are in the history like any other.
  view_->GoBack();
  // Three failed pages were shown, so one step back from the third lands on the second.
  EXPECT_EQ(view_->LocationURL(), Address("?disc=0badbad1"));
}

TEST_F(ContentViewTest, MissingTemplateFolderGivesThePageServersErrorPage) {
  ASSERT_EQ(vantrel::registry::SetString(vantrel::registry::Hive::LocalMachine,
                                         "SOFTWARE\\Vantrel\\Rekka\\Template", "TemplateDir",
                                         PathOf("no-templates")),
            S_OK);
  CountCompletions();
  ASSERT_TRUE(Show(Address("?disc=11000001")));
  EXPECT_FALSE(Text().isEmpty());
  // The error page must not carry the disc's data, here its title.
  EXPECT_FALSE(Text().contains("First")) << Text().toStdString();
  ASSERT_TRUE(Show(Address()));
  EXPECT_FALSE(Text().isEmpty());
}

TEST_F(ContentViewTest, ContextMenuAndCtrlClickHandTheLinkedDiscOrTrackToTheSheets) {
  CountCompletions();
  ASSERT_TRUE(Show(Address("?disc=11000001")));
  // A track link on a disc page: the track sheet of that track.
  EXPECT_TRUE(ChooseFromMenu("&Properties...", [&] {
    // The second argument is the address of the link under the pointer, here a track of the disc
    // shown.
    view_->OnPageContextMenu(QPoint(10, 10), Address("?disc=11000001&track=2"));
  }));
  EXPECT_EQ(view_->context_disc(), 0x11000001);
  EXPECT_EQ(view_->context_track(), 2);
  // The page itself: the disc sheet.
  EXPECT_TRUE(ChooseFromMenu("&Properties...", [&] {
    view_->OnPageContextMenu(QPoint(10, 10), view_->LocationURL());
  }));
  EXPECT_EQ(sheets_, (std::vector<std::pair<uint32_t, int>>{{0x11000001, 2}, {0x11000001, -1}}));

  ASSERT_TRUE(Show(Address("?alpha=A")));
  // A letter page stands for no single disc, so the item is disabled and the context disc is -1.
  EXPECT_FALSE(ChooseFromMenu("&Properties...", [&] {
    view_->OnPageContextMenu(QPoint(10, 10), view_->LocationURL());
  }));
  EXPECT_EQ(view_->context_disc(), -1);

  sheets_.clear();
  // Track 0 is a track like any other and must not be mistaken for "no track", which is -1.
  EXPECT_TRUE(view_->OnCtrlNavigate(Address("?disc=11000002&track=0")));
  EXPECT_TRUE(view_->OnCtrlNavigate(Address("?disc=11000002")));
  // False means that the view did not take the click: only addresses of a disc or a track lead to
  // a sheet.
  EXPECT_FALSE(view_->OnCtrlNavigate("http://example.org/"));
  EXPECT_FALSE(view_->OnCtrlNavigate(Address("?alpha=B")));
  EXPECT_EQ(sheets_, (std::vector<std::pair<uint32_t, int>>{{0x11000002, 0}, {0x11000002, -1}}));
}

TEST_F(ContentViewTest, DeletingTheDiscShownReturnsToTheStartPage) {
  CountCompletions();
  ASSERT_TRUE(Show(Address("?disc=11000002")));
  ASSERT_TRUE(doc_.DeleteDisc(0x11000001));
  // The view is told of the deletion by the test itself. Another disc's deletion must leave the
  // page alone; only that of the disc shown leads away from it.
  view_->DiscDeleted(0x11000001);
  EXPECT_EQ(view_->LocationURL(), Address("?disc=11000002"));
  int before = completed_;
  ASSERT_TRUE(doc_.DeleteDisc(0x11000002));
  view_->DiscDeleted(0x11000002);
  ASSERT_TRUE(WaitFor([&] { return completed_ > before; }));
  EXPECT_EQ(view_->LocationURL(), Address());
  EXPECT_TRUE(Text().contains("The catalogue holds 0 discs."));
}

TEST_F(ContentViewTest, ShortcutGoesToTheDesktopNamedAfterThePageTitle) {
  const std::string config = PathOf("xdg");
  const std::string desktop = PathOf("Desk");
  std::filesystem::create_directories(config);
  std::filesystem::create_directories(desktop);
  // The desktop folder is looked up in user-dirs.dirs below XDG_CONFIG_HOME, so this file sends
  // the shortcut into the test's folder. The variable is unset right after each use, to keep it
  // from later tests.
  std::ofstream(config + "/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << desktop << "\"\n";
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config));
  CountCompletions();
  ASSERT_TRUE(Show(Address("?disc=11000002")));
  view_->CreateShortcut();
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(messages_, std::vector<std::string>{"Shortcut to the current page was put to your desktop."});
  // The title "Beta: <b>Bold</b> & Co": colon and the markup's signs replaced.
  const std::string file = desktop + "/Beta_ _b_Bold__b_ & Co.desktop";
  // In the expected name ":", "<", ">" and "/" each become one underscore, so "</b>" turns into
  // "__b_", while "&" and the spaces stay.
  std::ifstream in(file);
  ASSERT_TRUE(in.good()) << file;
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The closing quote is part of the search, so the address must end right after the disc id.
  EXPECT_NE(contents.find(path_ + "?disc=11000002\""), std::string::npos) << contents;

  // A desktop folder that cannot be written to.
  messages_.clear();
  std::filesystem::remove_all(desktop);
  // A plain file in the folder's place makes the write fail for root too, which removing
  // permissions would not.
  std::ofstream(desktop) << "a file, not a folder";
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config));
  view_->CreateShortcut();
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(messages_, std::vector<std::string>{"Error creating file:\n" + file});
}

// Where a run of text lies across the page, as the document is laid out.
struct Span {
  qreal left = 0, right = 0;
  bool one_line = false;  // not broken over two lines
};

Span SpanOf(QTextDocument* doc, int from, int to) {
  auto x_at = [doc](int position, int* line_number) {
    // Positions count from the start of the document, but a line wants them relative to its block.
    // The x it gives is relative as well, so the block's left edge is added.
    QTextBlock block = doc->findBlock(position);
    QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    *line_number = line.lineNumber();
    return doc->documentLayout()->blockBoundingRect(block).left() +
           line.cursorToX(position - block.position());
  };
  Span span;
  int first = 0, last = 0;
  span.left = x_at(from, &first);
  span.right = x_at(to, &last);
  // Line numbers start again at 0 in each block, so equal numbers mean the same line only within
  // one block.
  span.one_line = first == last && doc->findBlock(from) == doc->findBlock(to);
  return span;
}

// The letter bar: every link to a letter page, with its text.
std::vector<std::pair<QString, Span>> LetterBar(QTextDocument* doc) {
  std::vector<std::pair<QString, Span>> bar;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      // A fragment is a run of text in one format, so the link of a letter is found through its
      // format, whatever table or paragraph holds it.
      if (!f.charFormat().anchorHref().contains("?alpha=")) continue;
      QString text = f.text().trimmed();
      // The count under a letter is a link too: "36" is skipped for its leading digit, while "0-9"
      // is kept by name.
      if (text.isEmpty() || (text.front().isDigit() && text != "0-9")) continue;  // the count
      bar.push_back({text, SpanOf(doc, f.position(), f.position() + f.length())});
    }
  }
  return bar;
}

// Where a text first found on the page lies.
Span SpanOfText(QTextDocument* doc, const QString& text) {
  QTextCursor found = doc->find(text, 0, QTextDocument::FindCaseSensitively);
  // Text that is not found gives a Span of zeros, which passes a check of the right edge alone.
  // Make sure the text is there before relying on such a check.
  if (found.isNull()) return {};
  return SpanOf(doc, found.selectionStart(), found.selectionEnd());
}

QStringList Letters() {
  // The bar's full order: "0-9", 26 letters and "other", 28 entries in all.
  QStringList letters{"0-9"};
  for (char c = 'A'; c <= 'Z'; ++c) letters << QString(QChar(c));
  return letters << "other";
}

// A catalogue of a thousand discs, under every letter, one of whose artists
// is 100,000 letters long without a space.
class WidePageTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    std::vector<testing::Disc> discs;
    const std::string starts = "0ABCDEFGHIJKLMNOPQRSTUVWXYZ(";
    for (uint32_t i = 0; i < 1000; ++i) {
      // 28 first characters take turns, one for each entry of the bar: disc 0 is by "0rtist 0",
      // disc 1 by "Artist 1", disc 12 by "Lrtist 12". As 28 and 97 share no factor, no artist
      // repeats within the thousand.
      std::string artist = starts.substr(i % starts.size(), 1) + "rtist " + std::to_string(i % 97);
      discs.push_back({0x40000000u + i, artist, "Album " + std::to_string(i), "rock", 0});
    }
    // Starts with L, which is why the tests show that letter's page. Its id lies far above those
    // of the loop, which end at 0x400003e7.
    discs.push_back({0x4fffffff, "L" + std::string(100000, 'o') + "ng", "Short title", "rock", 0});
    ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("wide.rkc", discs), false));
  }
  QString Address(const char* query) const {
    return QString::fromStdString("rekka:" + doc_.path()) + QString::fromLatin1(query);
  }
  // Shows the page in the frame's view and waits until it is whole.
  bool Show(CContentView* view, const QString& address) {
    bool whole = false;
    // The view is named as context so that the disconnect below finds this connection.
    QObject::connect(view, &CInfoView::navigateComplete, view, [&] { whole = true; });
    view->Navigate(address);
    const bool shown = WaitFor([&] { return whole; });
    // The lambda refers to a local variable, so it must be gone before this returns; a later page
    // would otherwise write to a dead variable.
    QObject::disconnect(view, &CInfoView::navigateComplete, view, nullptr);
    return shown;
  }
  void ExpectBarFits(QTextDocument* doc, qreal width, const std::string& where) {
    std::vector<std::pair<QString, Span>> bar = LetterBar(doc);
    QStringList shown;
    for (const auto& [text, span] : bar) {
      shown << text;
      EXPECT_GE(span.left, 0) << where << " " << text.toStdString();
      EXPECT_LE(span.right, width) << where << " " << text.toStdString();
      EXPECT_TRUE(span.one_line) << where << " " << text.toStdString();
    }
    // Compares the whole list, so a missing, doubled or misplaced letter fails even when
    // everything fits.
    EXPECT_EQ(shown, Letters()) << where;
  }
  CBrowserDoc doc_;
};

TEST_F(WidePageTest, LetterPagesFitTheWindowTheBrowserOpensWith) {
  CMainFrame frame(&doc_);
  frame.show();
  for (bool band : {false, true}) {
    frame.ShowContentBand(band);
    const std::string where = band ? "beside the content band" : "alone";
    QTextBrowser* browser = frame.view()->GetBrowser();
    // Read anew for each round, as the content band takes its room from the page.
    const int width = browser->viewport()->width();
    ASSERT_GT(width, 400) << where;
    ASSERT_TRUE(Show(frame.view(), Address("?alpha=L")));
    // The title must be in the document before its place can be measured.
    ASSERT_TRUE(WaitFor([&] { return !browser->document()->find("Short title").isNull(); }));
    QTextDocument* doc = browser->document();
    ExpectBarFits(doc, width, where);
    // A maximum of 0 means there is nothing to scroll sideways, so no other part of the page
    // sticks out either.
    EXPECT_EQ(browser->horizontalScrollBar()->maximum(), 0) << where;
    // The title beside the long artist, and the column's head, in the window.
    for (const char* text : {"Title", "Short title"}) {
      Span title = SpanOfText(doc, text);
      // Past the first quarter, the title still leaves the artist column a fair share. The search
      // minds case, so "Title" does not match "Short title".
      EXPECT_GT(title.left, width / 4) << where << " " << text;
      EXPECT_LE(title.right, width) << where << " " << text;
    }
    // The index has the same bar.
    ASSERT_TRUE(Show(frame.view(), Address("")));
    ExpectBarFits(browser->document(), width, where + ", index");
  }
}

TEST_F(WidePageTest, TemplatesWithTheLetterBarInTableCellsStillFitTheWindow) {
  // Templates as users wrote them before the bar could wrap: a cell a letter.
  const std::string folder = PathOf("old-templates");
  std::filesystem::create_directories(folder);
  // File names and contents: the page puts one "alitem" cell per letter into %ALLIST% and one
  // "qdisc" row per disc into %DISCLIST%.
  const std::pair<const char*, const char*> templates[] = {
      {"query", "<table width=\"100%%\"><tr>%ALLIST%</tr></table>\n"
                "<table width=\"100%%\"><tr><th>Artist</th><th>Title</th></tr>%DISCLIST%</table>"},
      {"alitem", "<td><a href=\"%ALITEMURL%\"><b>%ALITEM%</b></a><br>%ALITEMCOUNT%</td>"},
      {"dalitem", "<td>%ALITEM%</td>"},
      {"qdisc", "<tr><td>%ARTIST%</td><td><a href=\"%DISCURL%\">%TITLE%</a></td></tr>"}};
  for (const auto& [name, text] : templates) {
    std::ofstream(folder + "/" + name + ".tem") << text;
  }
  // Set before the first page is asked for, so that the page is built from these templates.
  ASSERT_EQ(vantrel::registry::SetString(vantrel::registry::Hive::LocalMachine,
                                         "SOFTWARE\\Vantrel\\Rekka\\Template", "TemplateDir",
                                         folder),
            S_OK);
  CMainFrame frame(&doc_);
  frame.show();
  frame.ShowContentBand(true);
  QTextBrowser* browser = frame.view()->GetBrowser();
  ASSERT_TRUE(Show(frame.view(), Address("?alpha=L")));
  ASSERT_TRUE(WaitFor([&] { return !browser->document()->find("Short title").isNull(); }));
  QStringList shown;
  for (const auto& [text, span] : LetterBar(browser->document())) {
    shown << text;
    EXPECT_LE(span.right, browser->viewport()->width()) << text.toStdString();
  }
  // LetterBar sees only linked letters, and "dalitem" has no link. All 28 appear because the
  // catalogue has discs under each of them.
  EXPECT_EQ(shown.size(), 28);
  EXPECT_EQ(browser->horizontalScrollBar()->maximum(), 0);
  EXPECT_LE(SpanOfText(browser->document(), "Short title").right, browser->viewport()->width());
}

TEST_F(WidePageTest, PrintedLetterPageFitsThePaper) {
  CContentView view(&doc_);
  view.resize(900, 600);
  ASSERT_TRUE(Show(&view, Address("?alpha=L")));
  ASSERT_TRUE(WaitFor([&] { return !view.GetBrowser()->document()->find("Short title").isNull(); }));
  QTemporaryDir out;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(out.filePath("page.pdf"));
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
  // The copy is laid out for the paper, which leaves the document on screen as it is.
  std::unique_ptr<QTextDocument> copy = PrintableCopy(view.GetBrowser()->document(), printer);
  // The paper's width in screen units: the page wraps to it and keeps its size.
  const qreal paper = printer.pageLayout().paintRectPixels(printer.resolution()).width() *
                      QGuiApplication::primaryScreen()->logicalDotsPerInchX() / printer.resolution();
  // A4 less two margins of 15 mm is 180 mm wide. With a printer of 1200 dots per inch and a screen
  // of 96 that is about 8504 * 96 / 1200 = 680 units; the tolerance of 1 covers rounding.
  EXPECT_NEAR(copy->pageSize().width(), paper, 1);
  ExpectBarFits(copy.get(), copy->pageSize().width(), "printed");
  EXPECT_LE(SpanOfText(copy.get(), "Short title").right, copy->pageSize().width());
  EXPECT_GT(copy->pageCount(), 1);
  // Takes the document on screen, not the copy, so the whole way to the file is covered.
  PrintPage(view.GetBrowser()->document(), &printer);
  EXPECT_GT(QFileInfo(out.filePath("page.pdf")).size(), 1000);
}

TEST(PagePrinting, WhatCannotWrapPrintsSmallerInsteadOfCutOff) {
  QTextDocument shown;
  shown.setHtml("<table width=\"2400\"><tr><td>A</td><td align=\"right\">Z</td></tr></table>");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A4));
  std::unique_ptr<QTextDocument> copy = PrintableCopy(&shown, printer);
  const QSizeF page = copy->pageSize();
  // A fixed table width cannot wrap, so the page grows to hold it and is scaled down when printed.
  EXPECT_GE(page.width(), 2400);
  EXPECT_LE(SpanOfText(copy.get(), "Z").right, page.width());
  // Pages keep the paper's shape, so the page is scaled alike both ways.
  const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
  // If the paper were 1.4 times as high as wide, a page 2400 wide would have to be 3360 high.
  EXPECT_NEAR(page.height() / page.width(), paper.height() / paper.width(), 0.001);
}

TEST_F(ContentViewTest, LetterPagesGetShortcutsOfTheirOwnInADesktopFolderMadeWhenMissing) {
  const std::string config = PathOf("xdg2");
  // None of the three folders exists, so CreateShortcut has to make the whole path.
  const std::string desktop = PathOf("not/yet/Desktop");
  std::filesystem::create_directories(config);
  std::ofstream(config + "/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << desktop << "\"\n";
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config));
  CountCompletions();
  // The second visit to A finds its own shortcut and uses it again, so four calls leave three
  // files.
  for (const char* query : {"?alpha=A", "?alpha=B", "?alpha=digits", "?alpha=A"}) {
    ASSERT_TRUE(Show(Address(query)));
    view_->CreateShortcut();
  }
  // A shortcut of another page that happens to have the name already.
  ASSERT_TRUE(Show(Address("?alpha=B")));
  // Letter pages share one title, so the letter is added to tell their shortcuts apart.
  const std::string taken = desktop + "/" + FileNameOfTitle(view_->LocationName().toStdString()) + " - B.desktop";
  std::filesystem::remove(taken);
  // Now the name belongs to a file that does not lead to this page. It must be left alone, and the
  // new shortcut gets " (2)".
  std::ofstream(taken) << "[Desktop Entry]\nName=mine\n";
  view_->CreateShortcut();
  qunsetenv("XDG_CONFIG_HOME");
  // Four calls in the loop and one after it, each with its own message.
  EXPECT_EQ(messages_.size(), 5u);
  EXPECT_EQ(messages_.back(), "Shortcut to the current page was put to your desktop.");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(desktop)) names.push_back(entry.path().filename());
  // A directory is listed in no particular order.
  std::sort(names.begin(), names.end());
  const std::string title = FileNameOfTitle(view_->LocationName().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{title + " - 0-9.desktop", title + " - A.desktop",
                                             title + " - B (2).desktop", title + " - B.desktop"}));
  std::ifstream in(desktop + "/" + title + " - B (2).desktop");
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(contents.find(path_ + "?alpha=B\""), std::string::npos) << contents;
  // The number is only in the file name; the name shown to the user stays title and letter.
  EXPECT_NE(contents.find("Name=" + view_->LocationName().toStdString() + " - B\n"), std::string::npos) << contents;
}

}  // namespace
}  // namespace rekkaapp
