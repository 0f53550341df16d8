// The main frame on the offscreen platform: the layout kept across starts,
// the band's width limits, full screen and back, and command routing.
#include <QAction>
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

class MainFrameTest : public BrowserTest {
 protected:
  std::unique_ptr<CMainFrame> Start() {
    auto frame = std::make_unique<CMainFrame>(&doc_);
    FrameLayout layout = FrameLayout::Read();
    frame->RestoreLayout(layout);
    if (layout.content_band_size > 0) frame->set_band_width_wanted(layout.content_band_size);
    frame->show();
    if (layout.show_content) frame->ShowContentBand(true);
    return frame;
  }
  CBrowserDoc doc_;
};

TEST_F(MainFrameTest, LayoutIsRememberedAcrossStarts) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("f.rkc", {{0x21000001, "A", "B", "rock"}}), false));
  {
    auto frame = Start();
    EXPECT_TRUE(frame->button_labels());
    EXPECT_FALSE(frame->content_shown());
    frame->setGeometry(40, 50, 700, 500);
    frame->action("Labels")->trigger();
    frame->action("StatusBar")->trigger();
    frame->ShowContentBand(true);
    frame->set_band_width_wanted(250);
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
    frame->close();
  }
  EXPECT_EQ(GetProfileInt("Layout", "WindowState", -1), 3);
  EXPECT_EQ(GetProfileInt("Layout", "FrameWidth", -1), 700);
  // A state outside 0..3 stops the restoring: labels and bars keep their defaults.
  WriteProfileInt("Layout", "WindowState", 7);
  auto frame = Start();
  EXPECT_TRUE(frame->button_labels());
}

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
  vantrel::debug::ScopedCapture capture;
  auto expand = [&](const QModelIndex& index, const std::string& line) {
    tree->expand(index);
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
  const int client = frame->centralWidget()->width();
  frame->set_band_width_wanted(5000);
  EXPECT_EQ(frame->band_width_used(), client - 32);
  EXPECT_EQ(frame->band()->width(), client - 32);
  frame->set_band_width_wanted(3);
  EXPECT_EQ(frame->band_width_used(), 32);
  EXPECT_EQ(frame->band_width_wanted(), 3);
  frame->band()->hideRequested();
  EXPECT_FALSE(frame->content_shown());
  EXPECT_FALSE(frame->band()->isVisible());
}

TEST_F(MainFrameTest, FullScreenTwiceRestoresMenuLabelsAndStatusBar) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("s.rkc", {}), false));
  auto frame = Start();
  frame->setGeometry(30, 30, 640, 480);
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
  ASSERT_TRUE(WaitFor([&] { return frame->TreeHasFocus(); }));
  frame->UpdateCommands();
  EXPECT_TRUE(frame->action("Delete")->isEnabled());
  frame->action("Properties")->trigger();
  EXPECT_EQ(sheets, std::vector<uint32_t>{0x22000001});

  frame->view()->GetBrowser()->setFocus();
  ASSERT_TRUE(WaitFor([&] { return !frame->TreeHasFocus(); }));
  frame->UpdateCommands();
  EXPECT_FALSE(frame->action("Delete")->isEnabled());

  tree->setFocus();
  ASSERT_TRUE(WaitFor([&] { return frame->TreeHasFocus(); }));
  frame->action("Delete")->trigger();
  EXPECT_EQ(model->rowCount(only), 0);
  EXPECT_FALSE(model->hasChildren(only));
}

TEST_F(MainFrameTest, OptionsOkWritesTheSettingsAndTheTreeAndViewFollowAtOnce) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("o.rkc", {{0x23000001, "Tip", "Top", "rock"}}), false));
  auto frame = Start();
  frame->ShowContentBand(true);
  ContentTreeModel* model = frame->tree()->tree_model();
  QModelIndex group = model->ChildByText({}, "By 'Artist'");
  EXPECT_EQ(group.data(Qt::ToolTipRole).toString(), "By 'Artist'");

  COptionsGeneralPage page;
  QObject::connect(&page, &COptionsGeneralPage::settingsApplied, frame.get(),
                   &CMainFrame::settingsChanged);
  EXPECT_TRUE(page.ui()->showTooltips->isChecked());
  EXPECT_EQ(page.ui()->fontSize->currentIndex(), 2);
  page.ui()->showTooltips->setChecked(false);
  page.ui()->fontSize->setCurrentIndex(4);
  page.ui()->disableCustomCaptions->setChecked(true);
  page.OnOK();
  EXPECT_FALSE(group.data(Qt::ToolTipRole).isValid());
  EXPECT_EQ(frame->view()->zoom(), 4);
  EXPECT_EQ(GetProfileInt("Settings", "ShowToolTips", -1), 0);
  EXPECT_EQ(GetProfileInt("Settings", "FontSize", -1), 4);
  EXPECT_EQ(GetProfileInt("Display", "CustomCaptions", -1), 0);
  EXPECT_EQ(COptionsGeneralPage::ToRgbValue(COptionsGeneralPage::FromRgbValue(0x00336699)), 0x00336699);
}

TEST_F(MainFrameTest, RecentCataloguesNewestFirstFourAtMostOpenFromTheFileMenu) {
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
    if (a->text().startsWith('&') && a->text().contains(".rkc")) {
      entries << a->text();
      a->trigger();
    }
  }
  EXPECT_EQ(entries, (QStringList{"&1 /m/e.rkc", "&2 /m/d.rkc", "&3 /m/a.rkc", "&4 /m/c.rkc"}));
  EXPECT_EQ(opened, (QStringList{"/m/e.rkc", "/m/d.rkc", "/m/a.rkc", "/m/c.rkc"}));
}

}  // namespace
}  // namespace rekkaapp
