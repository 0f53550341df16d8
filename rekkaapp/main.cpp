// rekkaapp: the catalogue browser. Everything lives in rekkaapp_core; this
// only makes the application object and runs it.
#include <QApplication>
#include <malloc.h>
#include <string>
#include <vector>

#include "rekkaapp/app/browser_app.h"
#include "tunelib/kit/shell/component_servers.h"

namespace {

// A letter page of a large catalogue is a document of many megabytes, and
// the page worker's lists come and go with every visit. With the allocator's
// sliding thresholds, memory freed by a page left behind stays with the
// process; fixed ones give large blocks and the heaps' free tops back at
// once, and two arenas keep the short-lived page threads from each holding
// memory of its own.
void KeepFreedMemoryReturnable() {
  constexpr int kLargeBlock = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
  mallopt(M_TRIM_THRESHOLD, kLargeBlock);
  mallopt(M_ARENA_MAX, 2);
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemoryReturnable();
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
