// The system's words for a result code, as a message shows them; an empty
// text for a code the system has no words for.
#pragma once

#include <QString>

#include "platform/com/hresult.h"

namespace rekkaapp {

QString SystemMessageText(HRESULT hr);

}  // namespace rekkaapp
