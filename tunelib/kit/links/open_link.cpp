#include "tunelib/kit/links/open_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "tunelib/kit/links/html_handler.h"

namespace {

// An opener still running after this long has handed the address to a
// program that stays (a browser started in the foreground).
constexpr qint64 kOpenerHandOverMs = 3000;

// xdg-open's exit codes in the shell's terms.
int ResultOfExitCode(int exit_code) {
  switch (exit_code) {
    case 0: return kOpenSucceeded;
    case 1: return 27;  // the opener did not understand its arguments
    case 2: return 2;   // the file does not exist
    default: return 31; // no program for it, or the program failed
  }
}

// Starts the program registered for HTML files with the address appended.
int StartHtmlProgram(const QString& address, int fallback) {
  QStringList command = HtmlHandlerCommand();
  if (command.isEmpty()) return fallback;
  QString program = command.takeFirst();
  command << address;
  return QProcess::startDetached(program, command) ? kOpenSucceeded : 2;
}

}  // namespace

int ShellOpen(const QString& target, int show_command, QObject* context, OpenFailed failed) {
  (void)show_command;  // the desktop decides how the program shows itself
  const QString opener_path = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener_path.isEmpty()) return 2;
  auto* opener = new QProcess(QCoreApplication::instance());
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  QPointer<QObject> receiver = context ? context : QCoreApplication::instance();
  auto report = [receiver, failed](int code) {
    if (failed && receiver) failed(code);
  };
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, report](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    opener->deleteLater();
    report(2);
  });
  QObject::connect(opener, &QProcess::finished, opener,
                   [opener, report, clock](int exit_code, QProcess::ExitStatus status) {
                     opener->deleteLater();
                     if (clock->elapsed() >= kOpenerHandOverMs) return;
                     const int result = status == QProcess::NormalExit ? ResultOfExitCode(exit_code) : 31;
                     if (result <= 32) report(result);
                   });
  // An opener that became the program it started (a browser) outlives us:
  // released at exit rather than killed with the application's children.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, opener,
                   [opener] { opener->setParent(nullptr); });
  opener->start(opener_path, {target});
  return kOpenSucceeded;
}

bool OpenDocument(const QString& target, QObject* context, OpenFailed failed) {
  return ShellOpen(target, kShowNormal, context, std::move(failed)) > 32;
}

int OpenLink(const QString& address, int show_command, QObject* context, OpenFailed failed) {
  auto fall_back = [address, failed](int code) {
    const int result = StartHtmlProgram(address, code);
    if (result <= 32 && failed) failed(result);
  };
  const int result = ShellOpen(address, show_command, context, fall_back);
  return result > 32 ? result : StartHtmlProgram(address, result);
}
