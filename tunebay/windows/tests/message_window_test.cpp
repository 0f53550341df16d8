// Player messages without a display go to stderr; the message window shows
// the text as it is and answers with the button pressed; the CD functions'
// assertions arrive as player messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "tunebay/tests/message_capture.h"
#include "tunebay/windows/message_window.h"
#include "tunelib/mcilib/mcilib.h"

namespace tunebay {
namespace {

TEST(MessageWindow, WithoutADisplayMessagesStayOnStandardError) {
  EXPECT_FALSE(HasDisplay());  // the offscreen platform shows nobody anything
  EXPECT_FALSE(InstallMessageWindows());
  testing::MessageCapture capture;
  CdClose();  // the device is not open: an assertion of the CD functions
  ASSERT_EQ(capture.Texts().size(), 1u);
  EXPECT_EQ(capture.Texts()[0].rfind("ASSERT: MCILIB (", 0), 0u) << capture.Texts()[0];
  SetCdAssertHook(nullptr);
}

TEST(MessageWindow, ShowsThePlainTextAndAnswersWithTheButtonPressed) {
  const struct {
    MessageButtons buttons;
    QMessageBox::StandardButton press;
    MessageAnswer want;
  } cases[] = {
      {MessageButtons::kYesNo, QMessageBox::Yes, MessageAnswer::kYes},
      {MessageButtons::kYesNo, QMessageBox::No, MessageAnswer::kNo},
      {MessageButtons::kOk, QMessageBox::Ok, MessageAnswer::kOk},
  };
  for (const auto& c : cases) {
    QString shown;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shown = box->text();
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->windowTitle(), "Tunebay");
      box->button(c.press)->click();
    });
    const MessageAnswer answer = ShowMessageWindow({0, "Could not open database:\n<b>a&b.rkc</b>", c.buttons});
    EXPECT_EQ(answer, c.want);
    EXPECT_EQ(shown, "Could not open database:\n<b>a&b.rkc</b>");
  }
}

}  // namespace
}  // namespace tunebay
