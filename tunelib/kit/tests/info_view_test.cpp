// CInfoView with a protocol handler of the test's own: pages made at once
// and pages reported later from another thread, the hand-offs of context
// menus and Ctrl-clicks, history and re-creation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QTextBrowser>
#include <atomic>
#include <cstring>
#include <thread>

#include "platform/com/component.h"
#include "tunelib/kit/pageview/info_view.h"

namespace {

using vantrel::com::Ref;

// Serves "<title>address</title>" for every address; pages whose address
// holds "slow" are reported 200 ms later from a thread, "bad" ones fail.
class FakeHandler final
    : public vantrel::com::Object<FakeHandler,
                                  vantrel::com::Implements<IInternetProtocol, IID_IInternetProtocol>> {
 public:
  // Destroying a std::thread that is still joinable ends the program, so the last release waits
  // for a slow report to finish.
  ~FakeHandler() override {
    if (worker_.joinable()) worker_.join();
  }
  // Builds the whole page before any report, since the sink may start reading as soon as it hears
  // of the result. A "bad" address fails through the return value alone, with no report. A "long"
  // one gets 3000 rows of roughly 40 bytes, about 125 kB, enough for the view to show it in two
  // steps.
  HRESULT Start(const OLECHAR* url, IInternetProtocolSink* sink, IInternetBindInfo*, DWORD,
                HANDLE_PTR) override {
    QString address = QString::fromUtf16(url);
    if (address.contains("bad")) return static_cast<HRESULT>(0x800C0002u);
    QString rows;
    for (int i = 0; address.contains("long") && i < 3000; ++i) {
      rows += QStringLiteral("<tr><td>Artist</td><td>Row %1</td></tr>\n").arg(i);
    }
    page_ = ("<html><head><title>" + address + "</title></head><body><p>page " + address +
             "</p><a href=\"rekka:/c.rkc?disc=1\">disc</a> <a href=\"http://example.org/\">web</a>"
             "<table>" + rows + "</table></body></html>")
                .toUtf8();
    // The thread outlives this call, so it needs a reference of its own to the sink; the lambda
    // copies this one.
    Ref<IInternetProtocolSink> held = Ref<IInternetProtocolSink>::Share(sink);
    if (address.contains("slow")) {
      worker_ = std::thread([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Runs on the worker thread, so the view has to bring the result back to the GUI thread
        // itself.
        held->ReportResult(S_OK, 0, nullptr);
      });
    } else {
      sink->ReportResult(S_OK, 0, nullptr);
    }
    return S_OK;
  }
  HRESULT Continue(PROTOCOLDATA*) override { return E_NOTIMPL; }
  HRESULT Abort(HRESULT, DWORD) override { return S_OK; }
  HRESULT Terminate(DWORD) override { return S_OK; }
  HRESULT Suspend() override { return E_NOTIMPL; }
  HRESULT Resume() override { return E_NOTIMPL; }
  // Hands out the page in pieces from at_ on. With a 4096-byte buffer a 5000-byte page gives 4096
  // and then 904 bytes, both with S_OK, and after that 0 bytes with S_FALSE, which marks the end.
  // at_ is never set back, so a handler delivers its page once.
  HRESULT Read(void* buffer, uint32_t size, uint32_t* read) override {
    uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(page_.size() - at_));
    std::memcpy(buffer, page_.constData() + at_, n);
    at_ += n;
    *read = n;
    return n > 0 ? S_OK : S_FALSE;
  }
  HRESULT Seek(int64_t, DWORD, uint64_t*) override { return E_NOTIMPL; }
  HRESULT LockRequest(DWORD) override { return S_OK; }
  HRESULT UnlockRequest() override { return S_OK; }

 private:
  QByteArray page_;
  qsizetype at_ = 0;
  std::thread worker_;
};

// The factory the view is created with. The pointer goes out just as NewObject left it, with no
// extra AddRef or Release, and stays null if nothing was made.
HRESULT MakeFake(IInternetProtocol** handler) {
  FakeHandler* made = nullptr;
  HRESULT hr = FakeHandler::NewObject(&made);
  *handler = made;
  return hr;
}

// Writes down the address each hook receives and answers with a flag the test can change: true
// means the owner took the event, false leaves it to the view.
class RecordingView : public CInfoView {
 public:
  std::vector<QString> menus, ctrl_clicks;
  bool take_menu = true, take_ctrl = false;
  using CInfoView::KeptPage;

 protected:
  bool OnPageContextMenu(const QPoint&, const QString& address) override {
    menus.push_back(address);
    return take_menu;
  }
  bool OnCtrlNavigate(const QString& address) override {
    ctrl_clicks.push_back(address);
    return take_ctrl;
  }
};

// Keeps the GUI thread's events running while it waits, since plain sleeping would hold up queued
// results and timers. It gives up after 5 seconds, and the last call of done() decides the result,
// so a timeout shows as false.
template <class Done>
bool WaitFor(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class InfoViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running on a view without a browser.
    ASSERT_TRUE(view_.Create(MakeFake));
    view_.resize(600, 400);
    view_.show();
  }
  // The point of the anchor whose text is `text`, in browser coordinates.
  QPoint AnchorPoint(const QString& text) {
    QTextBrowser* b = view_.GetBrowser();
    // Finds the first match in the page text, and the paragraph with the address comes before the
    // links. Looking for "disc" therefore works on a page such as alpha=A, but on disc=1 it would
    // hit the paragraph instead.
    QTextCursor found = b->document()->find(text);
    EXPECT_FALSE(found.isNull());
    QTextCursor middle(b->document());
    // One character into the text, between "d" and "i" of "disc", so that the point lies on the
    // link and not on its edge.
    middle.setPosition(found.selectionStart() + 1);
    return b->cursorRect(middle).center();
  }
  RecordingView view_;
};

TEST_F(InfoViewTest, PagesComeAtOnceOrLaterWithoutBlockingAndHistoryFollows) {
  // This handler reports from within Start, so the page is already in place when Navigate returns
  // and no waiting is needed.
  view_.Navigate("rekka:/c.rkc?disc=1");
  EXPECT_EQ(view_.LocationURL(), "rekka:/c.rkc?disc=1");
  EXPECT_FALSE(view_.busy());
  view_.Navigate("rekka:/c.rkc?alpha=slow");
  // Navigate came back before the page: the old page is still shown.
  EXPECT_TRUE(view_.busy());
  EXPECT_EQ(view_.LocationURL(), "rekka:/c.rkc?disc=1");
  ASSERT_TRUE(WaitFor([&] { return !view_.busy(); }));
  EXPECT_EQ(view_.LocationURL(), "rekka:/c.rkc?alpha=slow");
  EXPECT_EQ(view_.LocationName(), "rekka:/c.rkc?alpha=slow");
  EXPECT_TRUE(view_.back_available());
  view_.GoBack();
  EXPECT_EQ(view_.LocationURL(), "rekka:/c.rkc?disc=1");
  EXPECT_TRUE(view_.forward_available());
  // A newer navigation wins over a slow one still on its way.
  view_.Navigate("rekka:/c.rkc?alpha=slow2");
  view_.Navigate("rekka:/c.rkc?disc=2");
  QApplication::processEvents();
  // Longer than the 200 ms delay, so the slow page has certainly been reported before the next
  // round of events; its late result must not replace disc=2.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  QApplication::processEvents();
  EXPECT_EQ(view_.LocationURL(), "rekka:/c.rkc?disc=2");

  // A new browser starts with neither history nor a current address.
  view_.RecreateBrowser();
  EXPECT_FALSE(view_.back_available());
  EXPECT_FALSE(view_.forward_available());
  EXPECT_TRUE(view_.LocationURL().isEmpty());
}

TEST_F(InfoViewTest, LongPageShowsItsBeginningFirstThenAllOfIt) {
  QStringList completed;
  QObject::connect(&view_, &CInfoView::pageCompleted, [&](const QString& a) { completed << a; });
  view_.Navigate("rekka:/c.rkc?alpha=long");
  // Taken before any events run, so this is the shortened first step; the rest of the page arrives
  // through the event loop and ends in pageCompleted.
  QString first = view_.GetBrowser()->toPlainText();
  EXPECT_TRUE(first.contains("Row 0"));
  EXPECT_FALSE(first.contains("Row 2999"));
  EXPECT_TRUE(first.contains("Loading the rest of the page..."));
  ASSERT_TRUE(WaitFor([&] { return !completed.isEmpty(); }));
  EXPECT_EQ(completed, QStringList{"rekka:/c.rkc?alpha=long"});
  EXPECT_TRUE(view_.GetBrowser()->toPlainText().contains("Row 2999"));
  EXPECT_FALSE(view_.GetBrowser()->toPlainText().contains("Loading the rest"));
  EXPECT_EQ(view_.LocationURL(), "rekka:/c.rkc?alpha=long");
  // The page is kept whole for back, forward and the stand-alone browser.
  const QByteArray kept = view_.KeptPage("rekka:/c.rkc?alpha=long");
  EXPECT_TRUE(kept.startsWith("<html><head><title>rekka:/c.rkc?alpha=long</title>"));
  EXPECT_TRUE(kept.endsWith("<tr><td>Artist</td><td>Row 2999</td></tr>\n</table></body></html>"));
  EXPECT_TRUE(view_.KeptPage("rekka:/c.rkc?alpha=never").isEmpty());
  // Filling in the rest must not count as a second navigation, or back would lead to the same
  // page.
  EXPECT_FALSE(view_.back_available());
}

TEST_F(InfoViewTest, BackToALongPageShowsItInTwoStepsWhereItWasLeft) {
  QStringList completed;
  QObject::connect(&view_, &CInfoView::pageCompleted, [&](const QString& a) { completed << a; });
  view_.Navigate("rekka:/c.rkc?alpha=long");
  ASSERT_TRUE(WaitFor([&] { return completed.size() == 1; }));
  QScrollBar* bar = view_.GetBrowser()->verticalScrollBar();
  const int deep = bar->maximum() * 3 / 4;  // far past the beginning shown first
  // This position does not exist in the short first step, so the view has to remember it and apply
  // it once the whole page is in.
  bar->setValue(deep);
  view_.Navigate("rekka:/c.rkc?disc=1");
  view_.GoBack();
  EXPECT_EQ(view_.LocationURL(), "rekka:/c.rkc?alpha=long");
  EXPECT_TRUE(view_.GetBrowser()->toPlainText().contains("Loading the rest of the page..."));
  ASSERT_TRUE(WaitFor([&] { return completed.size() == 2; }));
  EXPECT_TRUE(view_.GetBrowser()->toPlainText().contains("Row 2999"));
  EXPECT_EQ(bar->value(), deep);
  // A link to the page, not back: from its top.
  view_.Navigate("rekka:/c.rkc?disc=1");
  view_.Navigate("rekka:/c.rkc?alpha=long");
  ASSERT_TRUE(WaitFor([&] { return completed.size() == 3; }));
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(InfoViewTest, RefusedAddressShowsAnErrorPageAndReportsIt) {
  std::vector<HRESULT> failed;
  QObject::connect(&view_, &CInfoView::navigateFailed,
                   [&](const QString&, HRESULT hr) { failed.push_back(hr); });
  view_.Navigate("rekka:/c.rkc?alpha=bad");
  // The failure is reported during Navigate itself, and exactly once.
  ASSERT_EQ(failed, std::vector<HRESULT>{static_cast<HRESULT>(0x800C0002u)});
  EXPECT_TRUE(view_.GetBrowser()->toPlainText().contains("not a page address"));
}

TEST_F(InfoViewTest, RightClicksGoToTheOwnerForPageLinksAndEmptySpace) {
  view_.Navigate("rekka:/c.rkc?alpha=A");
  QWidget* viewport = view_.GetBrowser()->viewport();
  // The point comes from cursorRect, which is in viewport coordinates, so the event goes to the
  // viewport and not to the browser.
  QContextMenuEvent on_link(QContextMenuEvent::Mouse, AnchorPoint("disc"),
                            viewport->mapToGlobal(AnchorPoint("disc")));
  QApplication::sendEvent(viewport, &on_link);
  QContextMenuEvent on_page(QContextMenuEvent::Mouse, QPoint(300, 300), viewport->mapToGlobal(QPoint(300, 300)));
  QApplication::sendEvent(viewport, &on_page);
  // On a link the owner gets the link's address; on empty space it gets the address of the page
  // itself.
  EXPECT_EQ(view_.menus, (std::vector<QString>{"rekka:/c.rkc?disc=1", "rekka:/c.rkc?alpha=A"}));
}

TEST_F(InfoViewTest, CtrlClickGoesToTheOwnerAndNavigatesWhenNotTaken) {
  view_.Navigate("rekka:/c.rkc?alpha=A");
  QTextBrowser* b = view_.GetBrowser();
  QPoint at = AnchorPoint("disc");
  auto click = [&](Qt::KeyboardModifiers mods) {
    QMouseEvent press(QEvent::MouseButtonPress, at, b->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, mods);
    QMouseEvent release(QEvent::MouseButtonRelease, at, b->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(b->viewport(), &press);
    QApplication::sendEvent(b->viewport(), &release);
  };
  // With the click taken by the owner the page stays, so the point worked out above still lies on
  // the link for the second click.
  view_.take_ctrl = true;
  click(Qt::ControlModifier);
  EXPECT_EQ(view_.LocationURL(), "rekka:/c.rkc?alpha=A");
  view_.take_ctrl = false;
  click(Qt::ControlModifier);
  EXPECT_EQ(view_.LocationURL(), "rekka:/c.rkc?disc=1");
  // The owner is asked both times, whether or not it takes the click.
  EXPECT_EQ(view_.ctrl_clicks, (std::vector<QString>{"rekka:/c.rkc?disc=1", "rekka:/c.rkc?disc=1"}));
}

TEST_F(InfoViewTest, TextSizeFollowsTheZoomLevel) {
  view_.Navigate("rekka:/c.rkc?disc=1");
  const qreal medium = view_.GetBrowser()->font().pointSizeF();
  view_.set_zoom(4);
  view_.ExecZoom();
  // With a medium size of 10 points, level 4 has to give more than 14.
  EXPECT_GT(view_.GetBrowser()->font().pointSizeF(), medium * 1.4);
  // 9 is out of range and leaves the level at 4.
  view_.set_zoom(9);
  EXPECT_EQ(view_.zoom(), 4);
  // The zoom level belongs to the view, so a new browser gets the enlarged text without another
  // ExecZoom.
  view_.RecreateBrowser();
  EXPECT_GT(view_.GetBrowser()->font().pointSizeF(), medium * 1.4);
}

}  // namespace
