// The "install" verb of this platform, by the script's type: a Debian
// package goes to the system's package installer (the first of the known
// graphical installers on PATH, else apt-get through pkexec), a shell script
// is run by sh. The script is always one argument of an argument vector.
#pragma once

#include <QString>
#include <QStringList>

namespace setup {

enum class InstallResult { kStarted, kNoVerb, kFailed };

// The command that installs script; empty when its type has no install verb
// or no installer is present.
QStringList InstallCommand(const QString& script);

// Starts the command in folder (detached: the installation outlives the
// launcher).
InstallResult RunInstallVerb(const QString& script, const QString& folder);

}  // namespace setup
