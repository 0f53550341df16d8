// Not a test: saves pictures of the wizard's pages and the default-player
// question into the folder given, for looking at them (run under Xvfb).
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include "tunebay/catalogue_access.h"
#include "tunebay/firststart/default_player_dialog.h"
#include "tunebay/firststart/intro_wizard.h"
#include "tunelib/kit/shell/component_servers.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir scratch;
  qputenv("VANTREL_CONFIG_DIR", scratch.filePath("registry").toLocal8Bit());
  RegisterComponentServersIfNeeded(ComponentServerFolders());
  tunebay::CatalogueAccess catalogue;
  tunebay::CIntroWizard wizard(&catalogue);
  wizard.show();
  for (int page = 0; page < 7; ++page) {
    if (page == tunebay::CIntroWizard::kLocation) {
      wizard.currentPage()->findChild<QLineEdit*>("location")->setText(scratch.filePath("c.rkc"));
    }
    if (page == tunebay::CIntroWizard::kEmail) {
      wizard.currentPage()->findChild<QLineEdit*>("server")->setText("smtp.example.org");
      wizard.currentPage()->findChild<QLineEdit*>("address")->setText("me@example.org");
    }
    QApplication::processEvents();
    wizard.grab().save(QDir(out).filePath(QStringLiteral("wizard-%1.png").arg(page + 1)));
    if (page == tunebay::CIntroWizard::kShell) break;  // Next would change the desktop's files
    wizard.next();
  }
  tunebay::CDefaultPlayerDlg dialog;
  dialog.show();
  QApplication::processEvents();
  dialog.grab().save(QDir(out).filePath("default-player.png"));
  catalogue.Close();
  return 0;
}
