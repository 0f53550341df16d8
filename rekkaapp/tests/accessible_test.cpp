// What assistive technology is told by the browser's own windows, read
// through Qt's accessibility interfaces on the offscreen platform: the kind
// of each message (its icon), the content band, the Options page and the
// import progress bar. The running browser under AT-SPI: atspi_test.py.
#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include "rekkaapp/app/message_window.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/frame/band_container.h"
#include "rekkaapp/frame/options_general_page.h"
#include "rekkaapp/plugins/percent_progress_ctrl.h"
#include "rekkaapp/tests/browser_fixture.h"
#include "rekkaapp/tree/content_tree.h"
#include "tunelib/kit/controls/color_button.h"
#include "ui_options_general_page.h"

namespace rekkaapp {
namespace {

using testing::BrowserTest;

// Qt keeps the interface in its own cache, so callers must not delete it. Text needs an object
// that has one.
QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }
std::string Text(QObject* object, QAccessible::Text t) { return Of(object)->text(t).toStdString(); }

// The icon and text of the message box ShowMessageWindow shows.
std::pair<QMessageBox::Icon, QString> Shown(const std::string& text, MessageKind kind) {
  // NoIcon matches none of the expected icons, so a message box that never appeared fails the
  // comparison.
  std::pair<QMessageBox::Icon, QString> seen{QMessageBox::NoIcon, {}};
  // The message box runs its own event loop, so the reader must be queued before it opens. The
  // timer fires inside that loop, notes the icon and text, and accepts the box so that
  // ShowMessageWindow can return.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen = {box->icon(), box->text()};
      box->accept();
    }
  });
  ShowMessageWindow(nullptr, text, kind);
  return seen;
}

TEST(MessageWindow, ShowsTheIconOfTheMessagesKind) {
  struct Case {
    MessageKind kind;
    QMessageBox::Icon icon;
  } cases[] = {
      {MessageKind::kInformation, QMessageBox::Information},
      {MessageKind::kWarning, QMessageBox::Warning},
      {MessageKind::kError, QMessageBox::Critical},
  };
  for (const Case& c : cases) {
    auto [icon, text] = Shown("Error opening database: /x.rkc", c.kind);
    // The kind's number in the output tells which row of the table failed.
    EXPECT_EQ(icon, c.icon) << static_cast<int>(c.kind);
    EXPECT_EQ(text, "Error opening database: /x.rkc");
  }
}

TEST_F(BrowserTest, ErrorsAreShownAsErrors) {
  std::vector<MessageKind> kinds;
  // The returned handler is the one that was installed before. The new one takes over its place
  // and also notes the kind, adding to messages_ so that the text can be checked as well.
  MessageHandler recording = SetMessageHandler([&](const std::string& text, MessageKind kind) {
    messages_.push_back(text);
    kinds.push_back(kind);
  });
  CBrowserDoc doc;
  EXPECT_FALSE(doc.OpenDocument(PathOf("missing.rkc"), false));
  // The earlier handler goes back before the test ends, because the lambda refers to the local
  // kinds.
  SetMessageHandler(recording);
  // A fatal check, since the next line indexes the first message.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Error opening database: " + PathOf("missing.rkc"));
  EXPECT_EQ(kinds, std::vector<MessageKind>{MessageKind::kError});
}

TEST_F(BrowserTest, ContentBandIsAPaneNamedContentWithANamedHideButtonAndTree) {
  CBrowserDoc doc;
  ASSERT_TRUE(doc.OpenDocument(MakeCatalogue("a.rkc", {{0x23000001, "Tip", "Top", "rock"}}), false));
  CContentBand band(&doc);
  band.CreateBand();
  band.show();
  EXPECT_EQ(Of(&band)->role(), QAccessible::Pane);
  EXPECT_EQ(Text(&band, QAccessible::Name), "Content");
  // The button is found by type alone, so this relies on the hide button being the first
  // QToolButton in the band.
  auto* hide = band.findChild<QToolButton*>();
  ASSERT_NE(hide, nullptr);
  EXPECT_EQ(Text(hide, QAccessible::Name), "Hide Content");
  EXPECT_EQ(Text(band.tree(), QAccessible::Name), "Content");
}

TEST_F(BrowserTest, OptionsPageNamesItsElementListAndColourButton) {
  COptionsGeneralPage page;
  page.show();
  EXPECT_EQ(Text(&page, QAccessible::Name), "General");
  EXPECT_EQ(Text(page.ui()->elementList, QAccessible::Name), "Element");
  EXPECT_EQ(Text(page.ui()->colorButton, QAccessible::Name), "Color");
  // The description carries the colour's name and its RGB values, so the choice is not told by
  // sight only.
  EXPECT_EQ(Text(page.ui()->colorButton, QAccessible::Description), "Black (0, 0, 0)");
  page.ui()->colorButton->SetColor(QColor(255, 0, 0));
  // Read a second time after SetColor to show that the description follows the colour and was not
  // fixed at creation.
  EXPECT_EQ(Text(page.ui()->colorButton, QAccessible::Description), "Red (255, 0, 0)");
}

TEST(PercentProgress, IsAProgressBarWithThePercentageAsValue) {
  QWidget window;
  // The bar gets no name of its own here; the expected name "Import" is the title of its window.
  window.setWindowTitle("Import");
  auto* bar = new CPercentProgressCtrl(&window);
  // A range other than 100 keeps position and percentage apart: 84 of 200 is 42 percent, so a raw
  // position reported as the value would fail.
  bar->SetRange(0, 200);
  bar->SetPos(84);
  window.show();
  QAccessibleInterface* iface = Of(bar);
  EXPECT_EQ(iface->role(), QAccessible::ProgressBar);
  EXPECT_EQ(Text(bar, QAccessible::Name), "Import");
  // A fatal check, because the lines below read through this pointer.
  ASSERT_NE(iface->valueInterface(), nullptr);
  EXPECT_EQ(iface->valueInterface()->currentValue().toInt(), 42);
  // The maximum is that of the percentage scale, 100, and not the 200 given to SetRange.
  EXPECT_EQ(iface->valueInterface()->maximumValue().toInt(), 100);
  EXPECT_EQ(Text(bar, QAccessible::Value), "42 %");
}

}  // namespace
}  // namespace rekkaapp
