// Player messages without a display go to stderr; the message window shows
// the text as it is and answers with the button pressed; the CD functions'
// assertions arrive as player messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>

#include "tunebay/tests/message_capture.h"
#include "platform/com/tests/temp_config_dir.h"
#include "tunebay/registry_settings.h"
#include "tunebay/windows/dialog_appearance.h"
#include "tunebay/windows/message_window.h"
#include "tunelib/kit/skin/skin_settings.h"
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
    MessageIcon icon;
    QMessageBox::StandardButton press;
    MessageAnswer want;
    QMessageBox::Icon shown_icon;
  } cases[] = {
      {MessageButtons::kYesNo, MessageIcon::kInformation, QMessageBox::Yes, MessageAnswer::kYes, QMessageBox::Question},
      {MessageButtons::kYesNo, MessageIcon::kWarning, QMessageBox::No, MessageAnswer::kNo, QMessageBox::Question},
      {MessageButtons::kOk, MessageIcon::kInformation, QMessageBox::Ok, MessageAnswer::kOk, QMessageBox::Information},
      {MessageButtons::kOk, MessageIcon::kWarning, QMessageBox::Ok, MessageAnswer::kOk, QMessageBox::Warning},
  };
  const char* shots = std::getenv("MESSAGE_SHOTS");  // a look under a real display
  int shot = 0;
  for (const auto& c : cases) {
    QString shown;
    QTimer::singleShot(shots ? 300 : 0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shown = box->text();
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->windowTitle(), "Tunebay");
      EXPECT_EQ(box->icon(), c.shown_icon);
      if (shots) box->grab().save(QString("%1/message%2.png").arg(QString::fromUtf8(shots)).arg(++shot));
      box->button(c.press)->click();
    });
    PlayerMessage message{0, "Could not open database:\n<b>a&b.rkc</b>", c.buttons};
    message.icon = c.icon;
    const MessageAnswer answer = ShowMessageWindow(message);
    EXPECT_EQ(answer, c.want);
    EXPECT_EQ(shown, "Could not open database:\n<b>a&b.rkc</b>");
  }
}

TEST(DialogAppearance, ComesFromTheDisplaySettings) {
  vantrel::testing::TempConfigDir config;
  SetRegistryInt("Display", "ActiveCaption", 0x0000FF);     // red, stored as 0x00BBGGRR
  SetRegistryInt("Display", "ActiveCaption2", 0xFF8000);    // a light blue
  SetRegistryInt("Display", "InactiveCaption", 0x00FF00);
  SetRegistryInt("Display", "DisableGradient", 1);
  ApplyDialogAppearance();
  const CaptionColors colours = GetCaptionColors();
  EXPECT_EQ(colours.active_start, QColor(255, 0, 0));
  EXPECT_EQ(colours.active_end, QColor(0, 128, 255));
  EXPECT_EQ(colours.inactive_start, QColor(0, 255, 0));
  EXPECT_EQ(colours.inactive_end, QColor(0, 0, 0));
  EXPECT_FALSE(AreCustomCaptionsEnabled());
  EXPECT_TRUE(IsSkinEnabled());
  SetRegistryInt("Display", "DisableGradient", 0);
  SetRegistryInt("Display", "DisableBackground", 1);
  ApplyDialogAppearance();
  EXPECT_TRUE(AreCustomCaptionsEnabled());
  EXPECT_FALSE(IsSkinEnabled());
}

}  // namespace
}  // namespace tunebay
