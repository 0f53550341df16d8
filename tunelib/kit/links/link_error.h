// The message that explains why an address could not be opened.
#pragma once

#include <QString>

class QWidget;

// "Can't open link:\n\n" and the explanation of the code (see open_link.h).
QString LinkErrorText(int code);

// Shows LinkErrorText in a warning box over parent (may be null).
void ShowLinkError(int code, QWidget* parent = nullptr);
