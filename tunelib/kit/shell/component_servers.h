// Registration of the component servers (the catalogue server rekka and the
// import plug-ins tuneport) for the user running the program. The registry
// is the user's own (in the configuration folder), so an installation
// cannot fill it: the first start of a program does, without asking.
#pragma once

#include <QString>
#include <QStringList>

// Registers each server whose class the registry does not tie to an
// existing library file, from the first of folders that holds the library.
// Returns how many were registered, or -1 when one could not be found or
// its registration failed (the others are still done).
int RegisterComponentServersIfNeeded(const QStringList& folders);

// The folders a program looks in: lib/ beside its bin/ (the build tree),
// then the installed private library folder.
QStringList ComponentServerFolders();
