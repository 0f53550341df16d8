#include "tunebay/dialogs/list_editing.h"

#include <QListWidget>
#include <QPushButton>

namespace tunebay::dialogs {

namespace {

int SingleSelectedRow(const QListWidget* list) {
  const QList<QListWidgetItem*> selected = list->selectedItems();
  return selected.size() == 1 ? list->row(selected.front()) : -1;
}

}  // namespace

bool MoveSelectedEntry(QListWidget* list, int by) {
  const int row = SingleSelectedRow(list);
  if (row < 0 || row + by < 0 || row + by >= list->count()) return false;
  QListWidgetItem* item = list->takeItem(row);
  list->insertItem(row + by, item);
  list->clearSelection();
  item->setSelected(true);
  list->setCurrentItem(item);
  return true;
}

void EnableListButtons(const QListWidget* from, const QListWidget* to, const ListButtons& buttons) {
  const int row = SingleSelectedRow(to);
  buttons.add->setEnabled(!from->selectedItems().isEmpty());
  buttons.remove->setEnabled(!to->selectedItems().isEmpty());
  buttons.move_up->setEnabled(row > 0);
  buttons.move_down->setEnabled(row >= 0 && row < to->count() - 1);
}

}  // namespace tunebay::dialogs
