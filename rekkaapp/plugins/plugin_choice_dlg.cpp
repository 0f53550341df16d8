#include "rekkaapp/plugins/plugin_choice_dlg.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "rekkaapp/app/user_message.h"

using rekkaapp::PluginMode;

CPluginChoiceDlg::CPluginChoiceDlg(PluginMode mode, QWidget* parent)
    : QDialog(parent), mode_(mode), entries_(rekkaapp::ListPlugins(mode)) {
  setObjectName("pluginChoiceDlg");
  const bool import = mode == PluginMode::kImport;
  setWindowTitle(import ? "Import" : "Export");
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName("plugins");
  for (const rekkaapp::PluginEntry& entry : entries_) list_->addItem(entry.name);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  ok_ = buttons->button(QDialogButtonBox::Ok);
  ok_->setText(import ? "I&mport" : "E&xport");
  ok_->setEnabled(false);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QListWidget::currentRowChanged, this,
          [this](int row) { ok_->setEnabled(row >= 0); });
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

int CPluginChoiceDlg::exec() {
  if (entries_.empty()) {
    rekkaapp::ShowMessage(mode_ == PluginMode::kImport ? "No import plugins were found."
                                                       : "No export plugins were found.",
                          rekkaapp::MessageKind::kWarning);
    return Rejected;
  }
  return QDialog::exec();
}

void CPluginChoiceDlg::accept() {
  const int row = list_->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  choice_ = entries_[static_cast<size_t>(row)];
  QDialog::accept();
}
