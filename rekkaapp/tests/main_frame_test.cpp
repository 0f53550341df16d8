// The main frame on the offscreen platform: the layout kept across starts,
// the band's width limits, full screen and back, and command routing.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>

#include "platform/debug/debug_output.h"
#include "rekkaapp/app/browser_settings.h"
#include "rekkaapp/app/paint_profile.h"
#include "rekkaapp/app/recent_files.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/frame/band_container.h"
#include "rekkaapp/frame/frame_geometry.h"
#include "rekkaapp/frame/main_frame.h"
#include "rekkaapp/frame/options_general_page.h"
#include "ui_options_general_page.h"
#include "rekkaapp/tests/browser_fixture.h"
#include "rekkaapp/tree/content_tree.h"
#include "rekkaapp/view/content_view.h"

namespace rekkaapp {
namespace {

using testing::BrowserTest;
using vantrel::com::Ref;

// Drives a real main frame over one document and reads back what its widgets, its commands and the
// stored profile show. Start builds a window as a program start would, from the layout in the
// profile, so closing one frame and starting another tests what is remembered. The other helpers
// prepare the tree, the focus and the answers to modal questions, since a modal box blocks the
// call that raised it. Work that finishes in the event loop is waited for with WaitFor before it
// is judged. The fixture owns the document, so it outlives the frames that the tests keep as
// locals and that point to it.
class MainFrameTest : public BrowserTest {
 protected:
  std::unique_ptr<CMainFrame> Start() {
    auto frame = std::make_unique<CMainFrame>(&doc_);
    // The profile is read afresh for each window, so whatever an earlier frame stored on closing,
    // or a test wrote by hand, takes effect here.
    FrameLayout layout = FrameLayout::Read();
    frame->RestoreLayout(layout);
    // Zero or less counts as no width stored, and the frame then keeps its own default.
    if (layout.content_band_size > 0) frame->set_band_width_wanted(layout.content_band_size);
    frame->show();
    if (layout.show_content) frame->ShowContentBand(true);
    return frame;
  }
  // Answers the question asked before a delete whenever it comes: yes or
  // no, with "Do not ask again" ticked or not; counts the questions.
  void AnswerDeleteQuestions(bool yes, bool never_again) {
    // Drops the handler of an earlier call. Without this both handlers would run on each tick, and
    // the old answer could click the box first.
    answer_.disconnect();
    QObject::connect(&answer_, &QTimer::timeout, [this, yes, never_again] {
      // The box runs its own event loop inside the delete command, and the timer fires in that
      // loop. This is why the answers must be set up before the delete is triggered. Ticks that
      // find no box, or some other box, do nothing.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->objectName() != "DeleteQuestion") return;
      ++questions_;
      // The tick box has to be set before the click, because the click ends the box and its state
      // is read after that.
      box->checkBox()->setChecked(never_again);
      box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    // The timer repeats until the test ends, so one call answers any number of questions. It does
    // not set questions_ back to zero.
    answer_.start(10);
  }
  // The offscreen platform gives no window its activation back after a
  // modal box (a window manager does).
  static void Refocus(CMainFrame* frame, QWidget* widget) {
    // Focus set in a window that is not active does not reach the widget, so the window is made
    // active first.
    QApplication::setActiveWindow(frame);
    widget->setFocus();
    EXPECT_TRUE(WaitFor([&] { return frame->TreeHasFocus(); }));
  }
  // The tree showing the discs of artist `artist`; the first is current.
  static QModelIndex OpenArtist(CContentTree* tree, const QString& artist) {
    // Groups are found by their text and expanded from the top down, so that the rows below exist
    // before they are looked up. The index returned is that of the artist, not of the disc made
    // current.
    ContentTreeModel* model = tree->tree_model();
    QModelIndex artists = model->ChildByText({}, "By 'Artist'");
    tree->expand(artists);
    QModelIndex value = model->ChildByText(artists, artist);
    tree->expand(value);
    tree->setCurrentIndex(model->index(0, 0, value));
    return value;
  }
  // What the status bar shows: a menu's tip over the idle text, or that.
  static QString ShownStatus(CMainFrame* frame) {
    // A temporary message covers the labels of a status bar, so it is asked for first. Only when
    // it is empty does a visible label with text count.
    if (!frame->statusBar()->currentMessage().isEmpty()) return frame->statusBar()->currentMessage();
    for (QLabel* label : frame->statusBar()->findChildren<QLabel*>()) {
      if (label->isVisible() && !label->text().isEmpty()) return label->text();
    }
    return {};
  }

  CBrowserDoc doc_;
  QTimer answer_;
  // Runs on over the whole test: after one No and one Yes it stands at 2, and a delete that asks
  // nothing leaves it there.
  int questions_ = 0;
};

// Four starts in a row share one profile: the first with defaults, the second with what the first
// stored, the third after a maximised close and the last with a state that is out of range.
TEST_F(MainFrameTest, LayoutIsRememberedAcrossStarts) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("f.rkc", {{0x21000001, "A", "B", "rock"}}), false));
  {
    auto frame = Start();
    EXPECT_TRUE(frame->button_labels());
    EXPECT_FALSE(frame->content_shown());
    frame->setGeometry(40, 50, 700, 500);
    // Both commands toggle. Labels and status bar start out on, so one trigger each turns them
    // off, and the next start must show them off.
    frame->action("Labels")->trigger();
    frame->action("StatusBar")->trigger();
    frame->ShowContentBand(true);
    frame->set_band_width_wanted(250);
    // Closing is what stores the layout, and the profile is checked only after it.
    frame->close();
  }
  EXPECT_EQ(GetProfileInt("Layout", "WindowState", -1), 0);
  EXPECT_EQ(GetProfileInt("Layout", "FrameWidth", -1), 700);
  {
    auto frame = Start();
    EXPECT_FALSE(frame->button_labels());
    EXPECT_TRUE(frame->statusBar()->isHidden());
    EXPECT_TRUE(frame->content_shown());
    EXPECT_EQ(frame->band_width_wanted(), 250);
    EXPECT_EQ(frame->geometry().size(), QSize(700, 500));
    // Closing maximised keeps the rectangle of the normal window.
    frame->showMaximized();
    // The window is maximised now, yet the width stored must still be 700. Storing the current
    // size would leave nothing to go back to.
    frame->close();
  }
  EXPECT_EQ(GetProfileInt("Layout", "WindowState", -1), 3);
  EXPECT_EQ(GetProfileInt("Layout", "FrameWidth", -1), 700);
  {
    // Back maximised, with the normal window behind it.
    auto frame = Start();
    EXPECT_TRUE(frame->isMaximized());
    // Going back to normal may take a few events, so the size is compared only once the window is
    // no longer maximised.
    frame->showNormal();
    EXPECT_TRUE(WaitFor([&] { return !frame->isMaximized(); }));
    EXPECT_EQ(frame->geometry().size(), QSize(700, 500));
  }
  // A state outside 0..3 stops the restoring: labels and bars keep their defaults.
  WriteProfileInt("Layout", "WindowState", 7);
  auto frame = Start();
  // The first window turned the labels off, so finding them on shows that the default was used and
  // not a stored value.
  EXPECT_TRUE(frame->button_labels());
}

// Three discs by two artists: the artist group counts 2 children, since both Duo discs share one
// value, and Solo counts 1, which must be written "child" and not "children".
TEST_F(MainFrameTest, ProfileCountsTheChildrenOfAnExpansionInWords) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("p.rkc", {{0x21000001, "Solo", "One", "rock"},
                                                         {0x21000002, "Duo", "A", "jazz"},
                                                         {0x21000003, "Duo", "B", "jazz"}}),
                                false));
  auto frame = Start();
  frame->ShowContentBand(true);
  auto* profile = new PaintProfile(frame.get());
  profile->WatchTree();
  CContentTree* tree = frame->tree();
  ContentTreeModel* model = tree->tree_model();
  // The capture has to be in place before the first expansion, or its line would be missed.
  vantrel::debug::ScopedCapture capture;
  auto expand = [&](const QModelIndex& index, const std::string& line) {
    tree->expand(index);
    // The line is waited for because it need not be written by the time expand returns.
    EXPECT_TRUE(WaitFor([&] { return capture.Text().find(line) != std::string::npos; }))
        << capture.Text();
  };
  const QModelIndex artists = model->ChildByText({}, "By 'Artist'");
  expand(artists, "(expanded \"By 'Artist'\", 2 children)");
  expand(model->ChildByText(artists, "Solo"), "(expanded \"Solo\", 1 child)");
}

TEST_F(MainFrameTest, BandWidthStaysWithin32PixelsOfEitherSide) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("b.rkc", {}), false));
  auto frame = Start();
  frame->resize(800, 600);
  frame->ShowContentBand(true);
  // Measured once the band is shown. With a client width of 800, for example, a wanted width of
  // 5000 gives 768 and a wanted width of 3 gives 32.
  const int client = frame->centralWidget()->width();
  frame->set_band_width_wanted(5000);
  EXPECT_EQ(frame->band_width_used(), client - 32);
  EXPECT_EQ(frame->band()->width(), client - 32);
  frame->set_band_width_wanted(3);
  EXPECT_EQ(frame->band_width_used(), 32);
  // The limits apply to the width used, not to the width wanted: 3 is kept as asked while 32 is
  // shown.
  EXPECT_EQ(frame->band_width_wanted(), 3);
  // Hiding asked for through the band must reach the frame as well, so both the frame's own state
  // and the widget are checked.
  frame->band()->hideRequested();
  EXPECT_FALSE(frame->content_shown());
  EXPECT_FALSE(frame->band()->isVisible());
}

TEST_F(MainFrameTest, FullScreenTwiceRestoresMenuLabelsAndStatusBar) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("s.rkc", {}), false));
  auto frame = Start();
  frame->setGeometry(30, 30, 640, 480);
  // Taken before the first toggle, so that leaving full screen can be held against the exact
  // rectangle and not just the size.
  const QRect before = frame->geometry();
  frame->ToggleFullScreen();
  EXPECT_TRUE(frame->full_screen());
  EXPECT_TRUE(frame->menuBar()->isHidden());
  EXPECT_TRUE(frame->statusBar()->isHidden());
  frame->ToggleFullScreen();
  EXPECT_FALSE(frame->full_screen());
  EXPECT_FALSE(frame->menuBar()->isHidden());
  EXPECT_FALSE(frame->statusBar()->isHidden());
  EXPECT_TRUE(frame->button_labels());
  EXPECT_EQ(frame->geometry(), before);
  // With the toolbar showing, going to full screen gives no message. The same list is used below,
  // so it has to be empty at this point.
  EXPECT_TRUE(messages_.empty());
  // With the toolbar hidden the way back is told first.
  frame->action("Toolbar")->trigger();
  frame->ToggleFullScreen();
  EXPECT_EQ(messages_, std::vector<std::string>{"To return from the fullscreen mode, press Ctrl+F11"});
}

TEST_F(MainFrameTest, DeleteAndPropertiesGoToTheTreeOnlyWhileItHasTheFocus) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("r.rkc", {{0x22000001, "Only", "Disc", "rock"}}), false));
  auto frame = Start();
  // In place of the frame's own sheets, which would wait for a person.
  std::vector<uint32_t> sheets;
  // The runner only notes the disc number, so the Properties command returns at once and the test
  // can see which disc it was given.
  doc_.set_sheet_runner([&](ICatalogueRecord*, uint32_t disc, int) { sheets.push_back(disc); });
  frame->activateWindow();
  frame->ShowContentBand(true);
  CContentTree* tree = frame->tree();
  ContentTreeModel* model = tree->tree_model();
  QModelIndex artists = model->ChildByText({}, "By 'Artist'");
  tree->expand(artists);
  QModelIndex only = model->ChildByText(artists, "Only");
  tree->expand(only);
  tree->setCurrentIndex(model->index(0, 0, only));
  tree->setFocus();
  // Commands go by the focus, and a focus change may need events to settle, so nothing is
  // triggered until the tree really has it.
  ASSERT_TRUE(WaitFor([&] { return frame->TreeHasFocus(); }));
  // Brings the enabled states up to date at once, without waiting for the frame to do so by
  // itself.
  frame->UpdateCommands();
  EXPECT_TRUE(frame->action("Delete")->isEnabled());
  frame->action("Properties")->trigger();
  EXPECT_EQ(sheets, std::vector<uint32_t>{0x22000001});

  // The current row of the tree stays as it was. Only the focus moves, so Delete going off can
  // come from nothing else.
  frame->view()->GetBrowser()->setFocus();
  ASSERT_TRUE(WaitFor([&] { return !frame->TreeHasFocus(); }));
  frame->UpdateCommands();
  EXPECT_FALSE(frame->action("Delete")->isEnabled());

  tree->setFocus();
  ASSERT_TRUE(WaitFor([&] { return frame->TreeHasFocus(); }));
  // Set up before the trigger, which does not return until the question is answered.
  AnswerDeleteQuestions(true, false);
  frame->action("Delete")->trigger();
  // The artist's row stays in the tree without children, so the index taken before the delete can
  // still be asked.
  EXPECT_EQ(model->rowCount(only), 0);
  EXPECT_FALSE(model->hasChildren(only));
}

TEST_F(MainFrameTest, DeleteAsksFirstAndUndoPutsTheDiscBackInTreeAndPages) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("u.rkc", {{0x24000001, "Kept", "Safe", "rock", 4},
                                                         {0x24000002, "Kept", "Too", "rock"}}),
                                false));
  auto frame = Start();
  frame->activateWindow();
  frame->ShowContentBand(true);
  CContentTree* tree = frame->tree();
  ContentTreeModel* model = tree->tree_model();
  const QModelIndex kept = OpenArtist(tree, "Kept");
  QTextBrowser* page = frame->view()->GetBrowser();
  frame->view()->ShowStartPage();
  // The page must show 2 before anything is deleted, so that the later counts of 0, 1 and 2 are
  // known to be changes.
  ASSERT_TRUE(WaitFor([&] { return page->toPlainText().contains("holds 2 discs"); }));
  tree->setFocus();
  ASSERT_TRUE(WaitFor([&] { return frame->TreeHasFocus(); }));
  EXPECT_FALSE(frame->action("Undo")->isEnabled());

  // No: nothing goes.
  AnswerDeleteQuestions(false, false);
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_EQ(questions_, 1);
  EXPECT_EQ(model->rowCount(kept), 2);

  // Yes, and not again: the next delete asks nothing.
  AnswerDeleteQuestions(true, true);
  // The first question took the activation away, and the key press would not find the tree focused
  // without this.
  Refocus(frame.get(), tree);
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_EQ(questions_, 2);
  EXPECT_EQ(model->rowCount(kept), 1);
  // The tick is stored as ConfirmDelete 0. The default of -1 tells a stored 0 from a value that
  // was never written.
  EXPECT_EQ(GetProfileInt("Settings", "ConfirmDelete", -1), 0);
  {
    // The Options page shows it, and could ask again.
    COptionsGeneralPage options;
    EXPECT_FALSE(options.ui()->confirmDelete->isChecked());
  }
  // Makes the remaining disc current by hand, so the next delete does not depend on where the
  // selection went after the last one.
  tree->setCurrentIndex(model->index(0, 0, kept));
  Refocus(frame.get(), tree);
  QTest::keyClick(tree, Qt::Key_Delete);
  // Still 2: the disc went without a question, although the timer was ready to answer one.
  EXPECT_EQ(questions_, 2);
  EXPECT_EQ(model->rowCount(kept), 0);
  EXPECT_TRUE(frame->action("Undo")->isEnabled());

  // Ctrl+Z twice: both back, in the pages and in the tree where they were.
  frame->view()->Refresh();  // the start page is not made again for a delete
  ASSERT_TRUE(WaitFor([&] { return page->toPlainText().contains("holds 0 discs"); }));
  // No Refresh is called after an undo: the page has to follow by itself, from 0 discs to 1 and
  // then to 2.
  QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([&] { return page->toPlainText().contains("holds 1 disc"); }))
      << page->toPlainText().toStdString();
  QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(WaitFor([&] { return page->toPlainText().contains("holds 2 discs"); }))
      << page->toPlainText().toStdString();
  // The group is looked up again by its text, because a plain model index is not kept up to date
  // while rows come and go.
  const QModelIndex back = model->ChildByText(model->ChildByText({}, "By 'Artist'"), "Kept");
  ASSERT_TRUE(back.isValid());
  EXPECT_TRUE(tree->isExpanded(back));
  QStringList shown;
  for (int row = 0; row < model->rowCount(back); ++row) shown << model->index(row, 0, back).data().toString();
  // Sorted because the test is about which discs came back, not about their order under the
  // artist.
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"Kept : Safe", "Kept : Too"}));
  // Undo works backwards: 0x24000001 was deleted first, then 0x24000002, so the second Ctrl+Z
  // brings back 0x24000001 and selects it.
  EXPECT_EQ(tree->SelectedDisc(), 0x24000001u);  // the one put back last
  EXPECT_FALSE(frame->action("Undo")->isEnabled());
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MainFrameTest, F6GoesBetweenTreeAndPageAndEnterOpensTheDiscsPage) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("k.rkc", {{0x25000001, "Keys", "Only", "rock"}}), false));
  auto frame = Start();
  frame->activateWindow();
  frame->ShowContentBand(true);
  CContentTree* tree = frame->tree();
  OpenArtist(tree, "Keys");
  // The test sets no focus itself. It relies on the tree having it once the band is shown.
  ASSERT_TRUE(WaitFor([&] { return frame->TreeHasFocus(); }));
  QTest::keyClick(tree, Qt::Key_F6);
  EXPECT_TRUE(WaitFor([&] { return frame->view()->GetBrowser()->hasFocus(); }));
  QTest::keyClick(frame->view()->GetBrowser(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_TRUE(WaitFor([&] { return tree->hasFocus(); }));

  QTest::keyClick(tree, Qt::Key_Return);
  // The address carries the disc number in hexadecimal without a prefix, so 0x25000001 becomes
  // 25000001.
  const QString page = QString::fromStdString("rekka:" + doc_.path() + "?disc=25000001");
  EXPECT_TRUE(WaitFor([&] { return frame->view()->LocationURL() == page; })) << frame->view()->LocationURL().toStdString();
  EXPECT_TRUE(tree->hasFocus());
  // Enter on a group opens and closes it.
  const QModelIndex labels = tree->tree_model()->ChildByText({}, "By 'Label'");
  tree->setCurrentIndex(labels);
  // The keypad's Enter and the main Return are different key codes in Qt. One opens the group and
  // the other closes it, so both are shown to work.
  QTest::keyClick(tree, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(tree->isExpanded(labels));
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_FALSE(tree->isExpanded(labels));
}

TEST_F(MainFrameTest, FirstWindowFitsTheScreenAndCommandsWithNothingToActOnAreOff) {
  // The first start, before anything was saved.
  auto frame = Start();
  const QRect available = frame->screen()->availableGeometry();
  EXPECT_TRUE(available.contains(frame->geometry())) << available.width() << "x" << available.height();
  struct Case {
    QRect available;
    QRect first;
  } const cases[] = {
      {{0, 0, 1920, 1080}, {510, 220, 900, 640}},
      {{0, 0, 640, 400}, {32, 20, 576, 360}},      // 1280x800 at scale 2
      {{100, 30, 800, 570}, {140, 58, 720, 513}},  // a panel at the top and the left
  };
  // The size is 900 by 640 or nine tenths of the available area if that is smaller, centred. For
  // 800 by 570 at (100, 30) that is 720 by 513, placed at 100 + 40 = 140 and 30 + 28 = 58, with
  // the half pixel dropped.
  for (const Case& c : cases) EXPECT_EQ(FirstFrameRect(c.available), c.first) << c.available.width();
  // A rectangle saved on a larger screen comes back inside this one.
  EXPECT_EQ(FitFrameRect({900, 700, 1200, 900}, {0, 0, 1024, 768}), QRect(0, 0, 1024, 768));
  // This one fits and keeps its size. It only moves back: 1024 - 300 = 724 and 768 - 200 = 568.
  EXPECT_EQ(FitFrameRect({900, 700, 300, 200}, {0, 0, 1024, 768}), QRect(724, 568, 300, 200));

  // Import and export want a catalogue.
  EXPECT_FALSE(frame->action("Import")->isEnabled());
  EXPECT_FALSE(frame->action("Export")->isEnabled());
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("e.rkc", {{0x26000001, "Err", "Page", "rock"}}), false));
  EXPECT_TRUE(frame->action("Import")->isEnabled());
  // A failed open keeps the catalogue that was open, and its commands.
  EXPECT_FALSE(doc_.OpenDocument(PathOf("missing.rkc"), false));
  EXPECT_TRUE(frame->action("Export")->isEnabled());
  ASSERT_TRUE(doc_.OpenDocument(PathOf("e.rkc"), false));

  // Properties is off on the error page of a disc that is not there.
  CContentView* view = frame->view();
  // With the focus in the page, Properties speaks for the disc shown there and not for a row of
  // the tree.
  view->GetBrowser()->setFocus();
  int completed = 0;
  // Counting completed pages tells the second navigation from the first. An error page completes
  // too, which is how the wait for 2 can end.
  QObject::connect(view, &CInfoView::navigateComplete, [&] { ++completed; });
  view->ShowDisc(0x26000001);
  ASSERT_TRUE(WaitFor([&] { return completed == 1; }));
  EXPECT_TRUE(frame->action("Properties")->isEnabled());
  view->ShowDisc(0x0badbad1);
  ASSERT_TRUE(WaitFor([&] { return completed == 2; }));
  EXPECT_FALSE(frame->action("Properties")->isEnabled());
  EXPECT_FALSE(view->CanShowProperties());
  // The command has to come on again when the disc's page returns, so its state follows the page
  // and is not lost after an error.
  view->GoBack();
  ASSERT_TRUE(WaitFor([&] { return frame->action("Properties")->isEnabled(); }));
}

TEST_F(MainFrameTest, StatusBarGoesBackToTheIdleTextAfterMenusAndDialogs) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("t.rkc", {}), false));
  auto frame = Start();
  EXPECT_EQ(ShownStatus(frame.get()), "Ready");
  // What a menu does while the mouse goes over its items and when it closes.
  frame->action("Options")->setStatusTip("Change the settings");
  frame->action("Options")->showStatusText(frame.get());
  EXPECT_EQ(ShownStatus(frame.get()), "Change the settings");
  // About shows no tip here, which clears the message and lets the idle text through again.
  frame->action("About")->showStatusText(frame.get());
  EXPECT_EQ(ShownStatus(frame.get()), "Ready");
  frame->SetStatusText("Building index...");
  EXPECT_EQ(ShownStatus(frame.get()), "Building index...");
  // An empty text stands for the idle text, not for a blank status bar.
  frame->SetStatusText({});
  EXPECT_EQ(ShownStatus(frame.get()), "Ready");
}

TEST_F(MainFrameTest, OptionsOkWritesTheSettingsAndTheTreeAndViewFollowAtOnce) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("o.rkc", {{0x23000001, "Tip", "Top", "rock"}}), false));
  auto frame = Start();
  frame->ShowContentBand(true);
  ContentTreeModel* model = frame->tree()->tree_model();
  QModelIndex group = model->ChildByText({}, "By 'Artist'");
  // Read before the change, so that the missing tip after OK is known to come from the setting.
  EXPECT_EQ(group.data(Qt::ToolTipRole).toString(), "By 'Artist'");

  COptionsGeneralPage page;
  // Carries the news from the page to the frame. The page is made on its own here, so the test has
  // to connect it.
  QObject::connect(&page, &COptionsGeneralPage::settingsApplied, frame.get(),
                   &CMainFrame::settingsChanged);
  EXPECT_TRUE(page.ui()->showTooltips->isChecked());
  EXPECT_EQ(page.ui()->fontSize->currentIndex(), 2);
  page.ui()->showTooltips->setChecked(false);
  page.ui()->fontSize->setCurrentIndex(4);
  page.ui()->disableCustomCaptions->setChecked(true);
  page.OnOK();
  // The same index is asked again without the tree being rebuilt, so the model must look at the
  // setting anew.
  EXPECT_FALSE(group.data(Qt::ToolTipRole).isValid());
  EXPECT_EQ(frame->view()->zoom(), 4);
  EXPECT_EQ(GetProfileInt("Settings", "ShowToolTips", -1), 0);
  EXPECT_EQ(GetProfileInt("Settings", "FontSize", -1), 4);
  EXPECT_EQ(GetProfileInt("Display", "CustomCaptions", -1), 0);
  // There and back must give the same colour. The three bytes 33, 66 and 99 differ, so one that
  // got lost on the way would show.
  EXPECT_EQ(COptionsGeneralPage::ToRgbValue(COptionsGeneralPage::FromRgbValue(0x00336699)), 0x00336699);
}

// OK on a page nobody touched writes nothing: values that are missing stay
// missing, and ones stored in another form that means the same stay as
// they are.
TEST_F(MainFrameTest, OptionsOkOnAnUntouchedPageWritesNothing) {
  WriteProfileInt("Settings", "HideUnnamedItems", 5);
  WriteProfileInt("Settings", "FontSize", 9);
  WriteProfileInt("Display", "ActiveCaption", 0x00112233);
  const std::pair<const char*, const char*> values[] = {
      {"Settings", "FontSize"},         {"Settings", "DblClkShowsProps"}, {"Settings", "HideUnnamedItems"},
      {"Settings", "ShowToolTips"},     {"Settings", "ConfirmDelete"},    {"Display", "CustomCaptions"},
      {"Display", "ActiveCaption"},     {"Display", "ActiveCaption2"},    {"Display", "InactiveCaption"},
      {"Display", "InactiveCaption2"}};
  auto read = [&] {
    std::vector<int> now;
    // A missing value reads as -7, so a default written by OK would show up as a change as well.
    for (const auto& [section, key] : values) now.push_back(GetProfileInt(section, key, -7));
    return now;
  };
  const std::vector<int> before = read();
  COptionsGeneralPage page;
  page.OnOK();
  EXPECT_EQ(read(), before);
}

TEST_F(MainFrameTest, RecentCataloguesNewestFirstFourAtMostOpenFromTheFileMenu) {
  // Adding a second time moves a path to the front. After a, b, c and a again the list is a, c, b.
  // Then d and e go in front, and b, now the fifth, drops off.
  for (const char* path : {"/m/a.rkc", "/m/b.rkc", "/m/c.rkc", "/m/a.rkc", "/m/d.rkc", "/m/e.rkc"}) {
    RecentFiles::Add(path);
  }
  EXPECT_EQ(RecentFiles::Read(), (QStringList{"/m/e.rkc", "/m/d.rkc", "/m/a.rkc", "/m/c.rkc"}));

  CMainFrame frame(&doc_);
  frame.ShowRecentFiles(RecentFiles::Read());
  frame.ShowRecentFiles(RecentFiles::Read());  // shown again: not twice
  QStringList opened;
  QObject::connect(&frame, &CMainFrame::openRequested,
                   [&](const QString& path, bool create) { if (!create) opened << path; });
  QStringList entries;
  for (QAction* a : frame.menuBar()->actions().first()->menu()->actions()) {
    // Picks the recent files out of the File menu by their form, a numbered mnemonic and a
    // catalogue path, and passes over its other commands.
    if (a->text().startsWith('&') && a->text().contains(".rkc")) {
      entries << a->text();
      // Triggering asks for the plain path, without the number in front, and with create false, as
      // the handler above takes only such requests.
      a->trigger();
    }
  }
  EXPECT_EQ(entries, (QStringList{"&1 /m/e.rkc", "&2 /m/d.rkc", "&3 /m/a.rkc", "&4 /m/c.rkc"}));
  EXPECT_EQ(opened, (QStringList{"/m/e.rkc", "/m/d.rkc", "/m/a.rkc", "/m/c.rkc"}));
}

}  // namespace
}  // namespace rekkaapp
