#include "tuneport/qt/cddb_import_file_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "tuneport/cddb_last_category.h"
#include "tuneport/qt/cddb_filter_dlg.h"

namespace tuneport {

namespace {

const char* const kCategories[] = {"blues", "classical", "country", "data",
                                   "folk",  "jazz",      "misc",    "newage",
                                   "reggae", "rock",     "soundtrack"};

}  // namespace

CCddbImportFileDlg::CCddbImportFileDlg(QWidget* parent, const CddbFilterSettings& filter)
    : QFileDialog(parent), filter_(filter) {
  // The options area needs the dialog's own widgets, not the desktop's.
  setOption(QFileDialog::DontUseNativeDialog);
  setWindowTitle(QStringLiteral("Import CDDB format"));
  setFileMode(QFileDialog::ExistingFiles);
  setAcceptMode(QFileDialog::AcceptOpen);
  setNameFilter(QStringLiteral("All Files (*)"));

  auto* options = new QWidget(this);
  options->setObjectName("cddbOptions");
  auto* row = new QHBoxLayout(options);
  row->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("Assign to &category:"), options);
  category_ = new QComboBox(options);
  category_->setObjectName("category");
  for (const char* c : kCategories) category_->addItem(QString::fromLatin1(c));
  category_->model()->sort(0);
  // The last import's category is offered again; none before the first.
  category_->setCurrentIndex(category_->findText(QString::fromStdString(LastCddbCategory())));
  label->setBuddy(category_);
  extract_times_ = new QCheckBox(QStringLiteral("Extract &track times from headers"), options);
  extract_times_->setObjectName("extractTimes");
  extract_times_->setChecked(true);
  auto* filter_button = new QPushButton(QStringLiteral("F&ilter..."), options);
  filter_button->setObjectName("filter");
  filter_button->setAutoDefault(false);
  connect(filter_button, &QPushButton::clicked, this, [this] { EditFilter(); });
  row->addWidget(label);
  row->addWidget(category_);
  row->addWidget(extract_times_);
  row->addStretch(1);
  row->addWidget(filter_button);

  // Below the file list: the widget dialog lays itself out in a grid.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addWidget(options, grid->rowCount(), 0, 1, grid->columnCount());
  } else if (layout()) {
    layout()->addWidget(options);
  }
}

void CCddbImportFileDlg::EditFilter() {
  CCddbFilterDlg dialog(this, filter_);
  if (dialog.exec() == QDialog::Accepted) filter_ = dialog.settings();
}

void CCddbImportFileDlg::accept() {
  if (category_->currentIndex() < 0) {
    QMessageBox::information(this, windowTitle(), QStringLiteral("Please select a category."));
    category_->setFocus();
    return;
  }
  QFileDialog::accept();
}

CddbImportChoice CCddbImportFileDlg::choice() const {
  CddbImportChoice c;
  for (const QString& file : selectedFiles()) c.files.push_back(file.toStdString());
  c.category = category_->currentText().toStdString();
  c.extract_times = extract_times_->isChecked();
  c.filter = filter_;
  return c;
}

}  // namespace tuneport
