#include "setup/setup_launcher.h"

#include <QDir>

#include "setup/install_verb.h"
#include "setup/setup_ini.h"

namespace setup {

namespace {

QString FolderOf(const QString& program_path) {
  const qsizetype cut = std::max(program_path.lastIndexOf(u'/'), program_path.lastIndexOf(u'\\'));
  return cut < 0 ? QStringLiteral(".") : program_path.left(cut);
}

// The script must name a file inside the launcher's folder: no absolute
// path and no way up, so that a setup.ini cannot start something elsewhere.
bool StaysInFolder(const QString& script) {
  if (script.startsWith(u'/') || script.startsWith(u'\\')) return false;
  for (const QString& part : QString(script).replace(u'\\', u'/').split(u'/')) {
    if (part == QLatin1String("..")) return false;
  }
  return true;
}

}  // namespace

int RunSetup(const QString& program_path, SetupPrompts* prompts) {
  const QString folder = FolderOf(program_path);
  const SetupIni ini = ReadSetupIni(folder + QStringLiteral("/setup.ini"));
  if (ini.product.isEmpty() || ini.script.isEmpty() || ini.script_too_long || !StaysInFolder(ini.script)) {
    prompts->ShowError(QStringLiteral("Setup"), QString::fromLatin1(kCannotOpenIni));
    return 1;
  }
  const QString script = folder + u'/' + QString(ini.script).replace(u'\\', u'/');
  const QString caption = ini.product + u' ' + ini.version + QStringLiteral(" Setup");
  const QString question =
      QStringLiteral("This will install ") + ini.product + u' ' + ini.version + QStringLiteral(".\nDo you wish to continue?");
  if (!prompts->AskYesNo(caption, question)) return 0;
  if (RunInstallVerb(script, folder) == InstallResult::kStarted) return 0;
  prompts->ShowError(caption, QString::fromLatin1(kCannotRunScript));
  return 1;
}

}  // namespace setup
