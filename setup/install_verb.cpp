#include "setup/install_verb.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace setup {

namespace {

// Graphical installers that take a package file, with the arguments before it.
const struct {
  const char* program;
  const char* leading;
} kPackageInstallers[] = {
    {"gdebi-gtk", nullptr},
    {"qapt-deb-installer", nullptr},
    {"gnome-software", "--local-filename"},
};

QStringList PackageInstaller(const QString& package) {
  for (const auto& installer : kPackageInstallers) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(installer.program));
    if (program.isEmpty()) continue;
    QStringList command{program};
    if (installer.leading) command << QString::fromLatin1(installer.leading);
    return command << package;
  }
  const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
  const QString apt = QStandardPaths::findExecutable(QStringLiteral("apt-get"));
  if (pkexec.isEmpty() || apt.isEmpty()) return {};
  return {pkexec, apt, QStringLiteral("install"), QStringLiteral("--yes"), package};
}

}  // namespace

QStringList InstallCommand(const QString& script) {
  const QString suffix = QFileInfo(script).suffix().toLower();
  if (suffix == QLatin1String("deb")) return PackageInstaller(script);
  if (suffix == QLatin1String("sh")) {
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    return sh.isEmpty() ? QStringList() : QStringList{sh, script};
  }
  return {};
}

InstallResult RunInstallVerb(const QString& script, const QString& folder) {
  if (!QFileInfo(script).isFile()) return InstallResult::kFailed;
  QStringList command = InstallCommand(script);
  if (command.isEmpty()) return InstallResult::kNoVerb;
  const QString program = command.takeFirst();
  return QProcess::startDetached(program, command, folder) ? InstallResult::kStarted : InstallResult::kFailed;
}

}  // namespace setup
