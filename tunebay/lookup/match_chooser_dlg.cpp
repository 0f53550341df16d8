#include "tunebay/lookup/match_chooser_dlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tunebay {

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CMatchChooserDlg::CMatchChooserDlg(const std::vector<vantrel::cddb::MatchSummary>& offered,
                                   QWidget* parent)
    : CBkgndDialog(parent) {
  setWindowTitle(tr("Choose Disc"));
  auto* prompt = new QLabel(tr("The CDDB server knows several discs that match the one in the "
                               "drive. Choose the right one:"), this);
  prompt->setWordWrap(true);
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setHeaderLabels({tr("Artist"), tr("Title"), tr("Category"), tr("Disc ID")});
  for (const auto& match : offered) {
    auto* row = new QTreeWidgetItem(list_);
    row->setText(0, FromUtf8(match.artist));
    row->setText(1, FromUtf8(match.title));
    row->setText(2, FromUtf8(match.category));
    row->setText(3, QStringLiteral("%1").arg(match.discId, 8, 16, QLatin1Char('0')));
    // A long artist or title is cut short in its column: whole on hover.
    row->setToolTip(0, row->text(0));
    row->setToolTip(1, row->text(1));
  }
  list_->setCurrentItem(list_->topLevelItem(0));
  // Category and disc id are short and always shown whole; artist and title
  // share what is left and give way when long.
  QHeaderView* header = list_->header();
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->setSectionResizeMode(1, QHeaderView::Stretch);
  header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
  const QAbstractItemView* view = list_;
  int wanted = list_->frameWidth() * 2 + 24;
  for (int column = 0; column < 4; ++column) {
    wanted += std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
  auto* column = new QVBoxLayout(this);
  column->addWidget(prompt);
  column->addWidget(list_, 1);
  column->addWidget(buttons);
  // Wide enough for every column whole, within reason and the screen.
  const int screen_width = screen()->availableGeometry().width() - 16;
  resize(std::min(std::clamp(wanted + 24, 560, 900), screen_width), 300);
}

int CMatchChooserDlg::chosen() const {
  if (result() != QDialog::Accepted || list_->currentItem() == nullptr) return -1;
  return list_->indexOfTopLevelItem(list_->currentItem());
}

int CMatchChooserDlg::Choose(const std::vector<vantrel::cddb::MatchSummary>& offered, QWidget* parent) {
  CMatchChooserDlg dialog(offered, parent);
  dialog.exec();
  return dialog.chosen();
}

}  // namespace tunebay
