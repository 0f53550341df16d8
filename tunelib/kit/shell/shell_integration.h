// The player's place on the desktop: default audio-CD player, automatic
// playing of inserted discs, start at log-on.
//
// The desktop's own files are what counts (the freedesktop conventions):
// the handler of inserted audio discs is the default application of
// x-content/audio-cdda, the handler of track addresses (cdda://) that of
// x-scheme-handler/cdda, both in the user's mimeapps.list; automatic playing
// is the disc handler being set; start at log-on is an autostart entry. The
// registry entries that other parts of the program read (HKEY_CLASSES_ROOT
// AudioCD and cdafile, the Run value "Tunebay") are written with them, so
// both always say the same.
//
// Every write goes to files under the user's XDG folders, atomically. A
// mimeapps.list that cannot be read is never replaced (the function fails
// and changes nothing); one with damaged lines or bytes that are not UTF-8
// keeps them. Write functions return 0 or an errno value.
#pragma once

#include <QString>
#include <QStringList>

// Kinds of RegisterPlayCommands.
inline constexpr int kPlayerThisProgram = 0;
inline constexpr int kPlayerPrevious = 1;  // the handler the desktop had before us
inline constexpr int kPlayerOther = 2;     // a desktop entry id or a command line

inline constexpr char kAudioCdContentType[] = "x-content/audio-cdda";
inline constexpr char kTrackAddressType[] = "x-scheme-handler/cdda";
// Our handler entries under $XDG_DATA_HOME/applications.
inline constexpr char kAudioCdEntry[] = "vantrel-tunebay-audiocd.desktop";
inline constexpr char kTrackEntry[] = "vantrel-tunebay-track.desktop";
inline constexpr char kOtherPlayerEntry[] = "vantrel-tunebay-other.desktop";

bool IsAudioCdAutoplaySet();
int SetAudioCdAutoplay(bool on);

// True when this program handles inserted audio discs (or would, were
// automatic playing on) and track addresses.
bool IsDefaultCdPlayer();
// kind 0: this program; 1: the handlers the desktop had when this program
// took over (none remembered: the desktop's own default); 2: other, either a
// desktop entry id ("name.desktop") or a program with its arguments. Any
// other kind only sets the icons.
int RegisterPlayCommands(int kind, const QString& other = {});

bool IsAutoStartEnabled();
// arguments: given to the player after "/nologo", each quoted as one.
int EnableAutoStart(bool on, const QStringList& arguments = {});

// The running program's file, from which every command is built.
QString ShellProgramPath();
// path quoted as one argument of a desktop entry's Exec line.
QString QuoteExecArgument(const QString& argument);
