// rekkaapp: the catalogue browser. Everything lives in rekkaapp_core; this
// only makes the application object and runs it.
#include <QApplication>
#include <string>
#include <vector>

#include "rekkaapp/app/browser_app.h"
#include "tunelib/kit/shell/component_servers.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Rekka"));
  QApplication::setApplicationDisplayName(QStringLiteral("Rekka Browser"));
  QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));
  // An installed browser started before the player registers the servers itself.
  RegisterComponentServersIfNeeded(ComponentServerFolders());
  std::vector<std::string> args(argv + 1, argv + argc);
  rekkaapp::CBrowserApp browser;
  if (!browser.InitInstance(args)) return browser.exit_code();
  return app.exec();
}
