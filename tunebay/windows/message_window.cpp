#include "tunebay/windows/message_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include "tunelib/mcilib/mcilib.h"

namespace tunebay {

namespace {

void AssertionToMessage(const char* message) { PlayerMessageBox(0, message ? message : "ASSERT"); }

std::string BrowseDialog(const std::string& start) {
  const QString file = QFileDialog::getOpenFileName(
      nullptr, QStringLiteral("Browse"), QString::fromStdString(start),
      QStringLiteral("Rekka Files (*.rkc);;All Files (*)"));
  return file.toStdString();
}

}  // namespace

bool HasDisplay() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

MessageAnswer ShowMessageWindow(const PlayerMessage& message) {
  QMessageBox box;
  box.setWindowTitle(QStringLiteral("Tunebay"));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(message.text));
  if (message.buttons == MessageButtons::kYesNo) {
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? MessageAnswer::kYes : MessageAnswer::kNo;
  }
  box.setIcon(message.icon == MessageIcon::kWarning ? QMessageBox::Warning : QMessageBox::Information);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  return MessageAnswer::kOk;
}

bool InstallMessageWindows() {
  // The CD functions' assertions are player messages, with or without a display.
  SetCdAssertHook(AssertionToMessage);
  if (!HasDisplay()) return false;
  SetMessageHandler(ShowMessageWindow);
  SetBrowseHandler(BrowseDialog);
  return true;
}

}  // namespace tunebay
