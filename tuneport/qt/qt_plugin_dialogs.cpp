// The plug-ins' windows in the Qt build of the library. They need a running
// QApplication (the host's); without one the import fails with E_NOTIMPL
// rather than touching a display.
#include <QApplication>
#include <QFileDialog>

#include "tuneport/cddb_last_category.h"
#include "tuneport/plugin_dialogs.h"
#include "tuneport/qt/cddb_import_file_dlg.h"

namespace tuneport {

namespace {

bool HaveApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

class QtPluginDialogs final : public PluginDialogs {
 public:
  HRESULT ChooseCddbFiles(PluginWindow parent, CddbImportChoice* choice) override {
    if (!HaveApplication()) return E_NOTIMPL;
    CCddbImportFileDlg dialog(static_cast<QWidget*>(parent), choice->filter);
    if (dialog.exec() != QDialog::Accepted) return E_ABORT;
    *choice = dialog.choice();
    if (choice->files.empty()) return E_ABORT;
    KeepCddbCategory(choice->category);
    return S_OK;
  }

  HRESULT ChooseVersion20File(const std::string& preset, std::string* path) override {
    if (!HaveApplication()) return E_NOTIMPL;
    QFileDialog dialog(nullptr);
    dialog.setObjectName("version20File");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("All Files (*)"));
    dialog.selectFile(QString::fromStdString(preset));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return E_ABORT;
    *path = dialog.selectedFiles().first().toStdString();
    return S_OK;
  }

  HRESULT ChooseExportFolder(PluginWindow parent, std::string* folder) override {
    if (!HaveApplication()) return E_NOTIMPL;
    QFileDialog dialog(static_cast<QWidget*>(parent), QStringLiteral("Export CDDB disc files"));
    dialog.setObjectName("exportFolder");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return E_ABORT;
    *folder = dialog.selectedFiles().first().toStdString();
    return S_OK;
  }

  HRESULT ChooseExportFile(PluginWindow parent, std::string* file) override {
    if (!HaveApplication()) return E_NOTIMPL;
    QFileDialog dialog(static_cast<QWidget*>(parent), QStringLiteral("Export CSV file"));
    dialog.setObjectName("exportFile");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("CSV Files (*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return E_ABORT;
    *file = dialog.selectedFiles().first().toStdString();
    return S_OK;
  }
};

}  // namespace

std::unique_ptr<PluginDialogs> MakePluginDialogs() { return std::make_unique<QtPluginDialogs>(); }

}  // namespace tuneport
