// The pictures on a dialog's standard buttons: the icon theme's where it
// has one for the button (dialog-ok, dialog-cancel, ...), else none, rather
// than the toolkit's own small pictures that match no desktop. Buttons the
// style shows without pictures stay without.
#pragma once

class QWidget;

void UseThemeButtonIcons(QWidget* window);
