/*
 * Shows one message in a modal box and returns once the user has closed it.
 */
#include "rekkaapp/app/message_window.h"

#include <QMessageBox>

namespace rekkaapp {

namespace {

QMessageBox::Icon IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kWarning: return QMessageBox::Warning;
    case MessageKind::kError: return QMessageBox::Critical;
    case MessageKind::kInformation: break;
  }
  return QMessageBox::Information;
}

}  // namespace

void ShowMessageWindow(QWidget* parent, const std::string& text, MessageKind kind) {
  QMessageBox box(IconOf(kind), QStringLiteral("Rekka Browser"), QString::fromStdString(text), QMessageBox::Ok,
                  parent);
  // The default format guesses, so a name holding "<b>" could be shown as markup instead of as
  // written.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace rekkaapp
