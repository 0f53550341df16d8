#include "tunebay/dialogs/titles/play_list_dialog.h"

#include <cstdio>
#include <string>

#include "tunebay/dialogs/list_editing.h"
#include "tunebay/message_box.h"
#include "ui_play_list_dialog.h"

namespace tunebay::dialogs {

namespace {

int TrackOf(const QListWidgetItem* item) { return item->data(Qt::UserRole).toInt(); }

}  // namespace

std::string FormatPlayListTotal(int frames) {
  char text[48];
  if (frames >= 270000) {
    std::snprintf(text, sizeof text, "Total:  %d:%02d:%02d", frames / 270000, frames / 4500 % 60, frames / 75 % 60);
  } else {
    std::snprintf(text, sizeof text, "Total:  %d:%02d", frames / 4500, frames / 75 % 60);
  }
  return text;
}

CPlayListDialog::CPlayListDialog(DiscCopy disc, const std::vector<int>& play_list, QWidget* parent)
    : CBkgndDialog(parent), ui_(std::make_unique<Ui::PlayListDialog>()), disc_(std::move(disc)) {
  ui_->setupUi(this);
  ui_->playable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ui_->playList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  for (int track = 0; track < disc_.track_count(); ++track) {
    if (disc_.lengths[track] != -1) AppendEntry(ui_->playable, track);
  }
  for (int track : play_list) {
    if (track >= 0 && track < disc_.track_count() && ui_->playList->count() < kEditorMaxPlayList) {
      AppendEntry(ui_->playList, track);
    }
  }
  connect(ui_->add, &QPushButton::clicked, this, &CPlayListDialog::Add);
  connect(ui_->remove, &QPushButton::clicked, this, &CPlayListDialog::Remove);
  connect(ui_->moveUp, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(ui_->moveDown, &QPushButton::clicked, this, [this] { Move(1); });
  connect(ui_->reset, &QPushButton::clicked, this, &CPlayListDialog::Reset);
  connect(ui_->ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->playable, &QListWidget::itemSelectionChanged, this, &CPlayListDialog::UpdateButtons);
  connect(ui_->playList, &QListWidget::itemSelectionChanged, this, &CPlayListDialog::UpdateButtons);
  Changed();
}

CPlayListDialog::~CPlayListDialog() = default;

void CPlayListDialog::AppendEntry(QListWidget* list, int track) {
  const int length = disc_.lengths[track];
  const std::string text = disc_.track_titles[track] + "  [" + FormatMinutes(length < 0 ? 0 : length) + "]";
  auto* item = new QListWidgetItem(QString::fromStdString(text), list);
  item->setData(Qt::UserRole, track);
}

std::vector<int> CPlayListDialog::result() const {
  std::vector<int> list;
  for (int row = 0; row < ui_->playList->count(); ++row) list.push_back(TrackOf(ui_->playList->item(row)));
  return list;
}

void CPlayListDialog::Add() {
  ui_->playList->clearSelection();
  bool refused = false;
  for (int row = 0; row < ui_->playable->count(); ++row) {
    QListWidgetItem* source = ui_->playable->item(row);
    if (!source->isSelected()) continue;
    if (ui_->playList->count() >= kEditorMaxPlayList) {
      refused = true;
      break;
    }
    AppendEntry(ui_->playList, TrackOf(source));
    ui_->playList->item(ui_->playList->count() - 1)->setSelected(true);
  }
  Changed();
  if (refused) {
    PlayerMessageBox(0, "A play list holds at most " + std::to_string(kEditorMaxPlayList) +
                            " entries: remove some before adding more.");
  }
}

void CPlayListDialog::Remove() {
  for (QListWidgetItem* item : ui_->playList->selectedItems()) delete item;
  Changed();
}

void CPlayListDialog::Move(int by) {
  if (MoveSelectedEntry(ui_->playList, by)) Changed();
}

void CPlayListDialog::Reset() {
  ui_->playList->clear();
  for (int row = 0; row < ui_->playable->count(); ++row) AppendEntry(ui_->playList, TrackOf(ui_->playable->item(row)));
  Changed();
}

void CPlayListDialog::Changed() {
  int frames = 0;
  for (int track : result()) frames += disc_.lengths[track] < 0 ? 0 : disc_.lengths[track];
  ui_->total->setText(QString::fromStdString(FormatPlayListTotal(frames)));
  UpdateButtons();
}

void CPlayListDialog::UpdateButtons() {
  EnableListButtons(ui_->playable, ui_->playList, {ui_->add, ui_->remove, ui_->moveUp, ui_->moveDown});
  ui_->ok->setEnabled(ui_->playList->count() > 0);
}

}  // namespace tunebay::dialogs
