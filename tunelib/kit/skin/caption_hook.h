// The gradient band for every dialog of the program: with the hook
// installed, each dialog shown on the user-interface thread (message boxes
// and file, colour and font dialogs included) gets the band along its top,
// as the skinned dialogs draw it themselves; and every dialog's standard
// buttons get the icon theme's pictures (button_icons.h).
#pragma once

// true installs the hook (once), false removes it and the bands it added.
void InstallDialogHook(bool install);
bool IsDialogHookInstalled();
