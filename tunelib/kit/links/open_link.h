// Opening documents and addresses with the desktop's default program.
//
// Results follow the shell's convention: above 32 is success, 32 or less an
// error code that ShowLinkError explains (2 file not found, 27 association
// broken, 31 no program for this kind of address, 0 out of resources).
// The address is always handed over as one argument of an argument vector,
// never through a shell, so spaces, quotes or ';' in it are only text.
//
// Nothing here waits for the opener: the call returns once it is started,
// and a failure it reports when it ends reaches the caller's OpenFailed on
// the caller's thread, from the event loop.
#pragma once

#include <QString>
#include <functional>

class QObject;

// Show commands (the window state asked of the started program).
inline constexpr int kShowNormal = 1;
// The result of a successful open.
inline constexpr int kOpenSucceeded = 42;

// Called once when an open that had started fails after all, with the code.
using OpenFailed = std::function<void(int code)>;

// Starts the desktop's opener (xdg-open) on target. Returns kOpenSucceeded
// when it was started, else the code (the opener is missing: 2). When the
// opener ends with a failure, failed is called (only while context lives;
// a null context means the application). An opener still running after a
// few seconds has started a program of its own: its later exit is that
// program's, not a failed open.
int ShellOpen(const QString& target, int show_command = kShowNormal, QObject* context = nullptr,
              OpenFailed failed = {});

// ShellOpen, answering true when the opener started; callers show their
// own message for a false answer (and, when they care, through failed).
bool OpenDocument(const QString& target, QObject* context = nullptr, OpenFailed failed = {});

// Opens an address even when the desktop cannot: when the opener cannot be
// started or fails, the program registered for HTML files is started with
// the address appended to its command. Returns kOpenSucceeded or, when
// neither could be started, the opener's code; failed gets the code when
// the opener failed later and the HTML program could not be started either.
int OpenLink(const QString& address, int show_command = kShowNormal, QObject* context = nullptr,
             OpenFailed failed = {});
