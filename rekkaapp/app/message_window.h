// The program's message window: a message box over parent (none when it is
// not shown) captioned "Rekka Browser", with the icon of the message's kind
// (information, warning, critical), so that a screen reader announces an
// error as one.
#pragma once

#include <string>

#include "rekkaapp/app/user_message.h"

class QWidget;

namespace rekkaapp {

void ShowMessageWindow(QWidget* parent, const std::string& text, MessageKind kind);

}  // namespace rekkaapp
