#include "tunelib/kit/links/open_link.h"

#include <QCoreApplication>
#include <QProcess>

#include "tunelib/kit/links/html_handler.h"

namespace {

// How long the opener may take to hand the address over. Openers that stay
// (a browser started in the foreground) count as success and are left to run.
constexpr int kOpenerWaitMs = 3000;

// xdg-open's exit codes in the shell's terms.
int ResultOfExitCode(int exit_code) {
  switch (exit_code) {
    case 0: return kOpenSucceeded;
    case 1: return 27;  // the opener did not understand its arguments
    case 2: return 2;   // the file does not exist
    default: return 31; // no program for it, or the program failed
  }
}

}  // namespace

int ShellOpen(const QString& target, int show_command) {
  (void)show_command;  // the desktop decides how the program shows itself
  auto* opener = new QProcess(QCoreApplication::instance());
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  opener->start(QStringLiteral("xdg-open"), {target});
  if (!opener->waitForStarted()) {
    delete opener;
    return 2;
  }
  if (!opener->waitForFinished(kOpenerWaitMs)) {
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    return kOpenSucceeded;
  }
  int result = opener->exitStatus() == QProcess::NormalExit ? ResultOfExitCode(opener->exitCode()) : 31;
  delete opener;
  return result;
}

bool OpenDocument(const QString& target) { return ShellOpen(target) > 32; }

int OpenLink(const QString& address, int show_command) {
  int result = ShellOpen(address, show_command);
  if (result > 32) return result;
  QStringList command = HtmlHandlerCommand();
  if (command.isEmpty()) return result;
  QString program = command.takeFirst();
  command << address;
  return QProcess::startDetached(program, command) ? kOpenSucceeded : 2;
}
