// Not a test: saves pictures of the wizard's pages (with the messages of an
// empty location and of a missing version 2.0 file) and of the default-player
// question into the folder given, for looking at them (run under Xvfb; the
// desktop's files it changes are in a scratch HOME).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include "tunebay/catalogue_access.h"
#include "tunebay/firststart/default_player_dialog.h"
#include "tunebay/firststart/intro_wizard.h"
#include "tunelib/kit/shell/component_servers.h"

namespace {

void Save(QWidget& window, const QString& folder, const QString& name) {
  QApplication::processEvents();
  window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir scratch;
  const QByteArray home = scratch.path().toLocal8Bit();
  qputenv("HOME", home);
  qputenv("XDG_CONFIG_HOME", home + "/.config");
  qputenv("XDG_DATA_HOME", home + "/.local/share");
  qputenv("VANTREL_CONFIG_DIR", home + "/registry");
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  RegisterComponentServersIfNeeded(ComponentServerFolders());
  tunebay::CatalogueAccess catalogue;
  tunebay::CIntroWizard wizard(&catalogue, scratch.filePath(QStringLiteral("My Discs.rkc")));
  wizard.show();
  for (int page = 0; page < 7; ++page) {
    QWidget* current = wizard.currentPage();
    if (page == tunebay::CIntroWizard::kLocation) {
      auto* location = current->findChild<QLineEdit*>("location");
      const QString given = location->text();
      location->clear();
      wizard.next();
      Save(wizard, out, QStringLiteral("wizard-2-empty-location"));
      location->setText(given);
    }
    if (page == tunebay::CIntroWizard::kImport) {
      current->findChild<QCheckBox*>("importBox")->setChecked(true);
      current->findChild<QLineEdit*>("path")->setText(scratch.filePath(QStringLiteral("old/tunebay.ini")));
      wizard.next();
      Save(wizard, out, QStringLiteral("wizard-3-missing-file"));
      current->findChild<QCheckBox*>("importBox")->setChecked(false);
    }
    if (page == tunebay::CIntroWizard::kEmail) {
      current->findChild<QLineEdit*>("server")->setText("smtp.example.org");
      current->findChild<QLineEdit*>("address")->setText("me@example.org");
    }
    Save(wizard, out, QStringLiteral("wizard-%1").arg(page + 1));
    wizard.next();
  }
  tunebay::CDefaultPlayerDlg dialog;
  dialog.show();
  Save(dialog, out, QStringLiteral("default-player"));
  catalogue.Close();
  return 0;
}
