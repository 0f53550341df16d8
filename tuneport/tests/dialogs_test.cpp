// The CDDB import dialogs on Qt's offscreen platform: the options area, the
// category check, the filter dialog, and an import driven through the real
// dialog of the plug-in made by class id.
#include <gmock/gmock.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "platform/registry/registry.h"
#include "tuneport/qt/cddb_filter_dlg.h"
#include "tuneport/qt/cddb_import_file_dlg.h"
#include "tuneport/tests/plugin_fixture.h"

namespace tuneport::testing {
namespace {

// Runs action on the first modal window of type T (found by Qt's own type
// information, which holds across libraries) once it is shown.
template <class T>
void WhenModal(std::function<void(T*)> action) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    if (T* window = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      action(window);
    }
  });
  timer->start();
}

template <class W>
W* Child(QWidget* parent, const char* name) {
  W* child = parent->findChild<W*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Types the file's whole path into the dialog's name box, as a person may.
// selectFile would take the name relative to the folder listing, which the
// dialog fills in on a thread of its own: on a busy machine it can still be
// the previous folder, and the dialog then refuses the name and stays open.
void TypeFile(QFileDialog* dialog, const std::string& file) {
  if (auto* name = Child<QLineEdit>(dialog, "fileNameEdit")) name->setText(QString::fromStdString(file));
}

class DialogsTest : public PluginTest {};

TEST_F(DialogsTest, FileDialogHasTheOptionsArea) {
  CCddbImportFileDlg dialog(nullptr, {});
  EXPECT_EQ(dialog.windowTitle(), "Import CDDB format");
  EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
  auto* category = Child<QComboBox>(&dialog, "category");
  ASSERT_NE(category, nullptr);
  QStringList items;
  for (int i = 0; i < category->count(); ++i) items << category->itemText(i);
  EXPECT_EQ(items.join(","),
            "blues,classical,country,data,folk,jazz,misc,newage,reggae,rock,soundtrack");
  EXPECT_EQ(category->currentIndex(), -1);
  EXPECT_TRUE(Child<QCheckBox>(&dialog, "extractTimes")->isChecked());
  EXPECT_EQ(Child<QPushButton>(&dialog, "filter")->text(), "F&ilter...");
}

TEST_F(DialogsTest, ConfirmingWithoutACategoryAsksAndStaysOpen) {
  std::string file = WriteFile("a.xmcd", "");
  CCddbImportFileDlg dialog(nullptr, {});
  dialog.show();
  TypeFile(&dialog, file);
  QString asked;
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    asked = box->text();
    box->accept();
  });
  dialog.accept();
  EXPECT_EQ(asked, "Please select a category.");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.focusWidget(), Child<QComboBox>(&dialog, "category"));

  Child<QComboBox>(&dialog, "category")->setCurrentText("jazz");
  Child<QCheckBox>(&dialog, "extractTimes")->setChecked(false);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  CddbImportChoice choice = dialog.choice();
  EXPECT_THAT(choice.files, ::testing::ElementsAre(file));
  EXPECT_EQ(choice.category, "jazz");
  EXPECT_FALSE(choice.extract_times);
}

TEST_F(DialogsTest, FilterDialogOpensWithTheSettingsAndSaveKeepsTheNewOnes) {
  CddbFilterSettings kept{"band", kCddbFilterContains, "", kCddbFilterEqual};
  CCddbImportFileDlg dialog(nullptr, kept);
  for (bool save : {false, true}) {
    QString shown_artist;
    WhenModal<QDialog>([&](QDialog* filter) {
      EXPECT_EQ(filter->windowTitle(), "Filter");
      shown_artist = Child<QLineEdit>(filter, "artistText")->text();
      EXPECT_EQ(Child<QComboBox>(filter, "artistMode")->currentText(), "Contains");
      Child<QLineEdit>(filter, "titleText")->setText("Live");
      Child<QComboBox>(filter, "titleMode")->setCurrentIndex(1);
      Child<QPushButton>(filter, save ? "save" : "cancel")->click();
    });
    Child<QPushButton>(&dialog, "filter")->click();
    EXPECT_EQ(shown_artist, "band");
    CddbFilterSettings now = dialog.choice().filter;
    EXPECT_EQ(now.title, save ? "Live" : "");
    EXPECT_EQ(now.title_mode, save ? kCddbFilterContains : kCddbFilterEqual);
    EXPECT_EQ(now.artist, "band");
  }
}

TEST_F(DialogsTest, PluginImportsWhatTheDialogChoseAndCancelAborts) {
  std::string file = WriteFile("b.xmcd", "# xmcd\nDISCID=0000b0b0\nDTITLE=Bob / Songs\nTTITLE0=x\n");
  QWidget main_window;
  Ref<IImporter> importer = NewPlugin<IImporter>(CLSID_CddbPlugin, IID_IImporter);
  Ref<RecordingSite> site = NewSite();
  site->parent = &main_window;

  QWidget* owner = nullptr;
  WhenModal<QFileDialog>([&](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(importer->Import(db_.Get(), site.Get(), 0, nullptr), E_ABORT);

  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    owner = dialog->parentWidget();
    TypeFile(dialog, file);
    Child<QComboBox>(dialog, "category")->setCurrentText("country");
    QMetaObject::invokeMethod(dialog, "accept");
  });
  EXPECT_EQ(importer->Import(db_.Get(), site.Get(), 0, nullptr), S_OK);
  EXPECT_EQ(owner, &main_window);
  EXPECT_EQ(Disc(0xb0b0, "Artist"), "Bob");
  EXPECT_EQ(Disc(0xb0b0, "Category"), "country");
}

// The category chosen for one import is the one offered the next time,
// also by another plug-in object (it is the user's setting, not the
// object's); until a first import none is offered.
TEST_F(DialogsTest, TheLastCategoryIsOfferedAtTheNextImport) {
  // The registry folder is the process's: forget what earlier tests chose.
  vantrel::registry::DeleteKey(vantrel::registry::Hive::CurrentUser,
                               "Software\\Vantrel\\Rekka\\CDDB Import");
  const std::string files[] = {
      WriteFile("c.xmcd", "# xmcd\nDISCID=0000c0c0\nDTITLE=Cy / One\nTTITLE0=x\n"),
      WriteFile("d.xmcd", "# xmcd\nDISCID=0000d0d0\nDTITLE=Di / Two\nTTITLE0=x\n")};
  QStringList offered;
  for (const std::string& file : files) {
    Ref<IImporter> importer = NewPlugin<IImporter>(CLSID_CddbPlugin, IID_IImporter);
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
      auto* category = Child<QComboBox>(dialog, "category");
      offered << category->currentText();
      if (category->currentIndex() < 0) category->setCurrentText("newage");
      TypeFile(dialog, file);
      QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(importer->Import(db_.Get(), nullptr, 0, nullptr), S_OK);
  }
  EXPECT_EQ(offered, QStringList({"", "newage"}));
  EXPECT_EQ(Disc(0xc0c0, "Category"), "newage");
  EXPECT_EQ(Disc(0xd0d0, "Category"), "newage");
}

}  // namespace
}  // namespace tuneport::testing

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
