// Opening documents and addresses with the desktop's default program.
//
// Results follow the shell's convention: above 32 is success, 32 or less an
// error code that ShowLinkError explains (2 file not found, 27 association
// broken, 31 no program for this kind of address, 0 out of resources).
// The address is always handed over as one argument of an argument vector,
// never through a shell, so spaces, quotes or ';' in it are only text.
#pragma once

#include <QString>

// Show commands (the window state asked of the started program).
inline constexpr int kShowNormal = 1;
// The result of a successful open.
inline constexpr int kOpenSucceeded = 42;

// Opens target with the desktop's opener (xdg-open) and returns its result.
int ShellOpen(const QString& target, int show_command = kShowNormal);

// ShellOpen, answering true on success; callers show their own message.
bool OpenDocument(const QString& target);

// Opens an address even when the desktop cannot: after a failed ShellOpen,
// the program registered for HTML files is started with the address appended
// to its command. Returns ShellOpen's result when there is no such program,
// else the result of starting it.
int OpenLink(const QString& address, int show_command = kShowNormal);
