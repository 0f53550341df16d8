// The program the desktop registered for HTML files, as the argument vector
// of its command up to where the file would go (the first of the field codes
// %u, %U, %f, %F of its desktop entry), from the XDG lists of default
// applications (mimeapps.list) and desktop entries. Empty when none is set
// or its entry cannot be read.
#pragma once

#include <QStringList>

QStringList HtmlHandlerCommand();
