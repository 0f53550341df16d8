// What the two list editors (the Customize page's menu shape and the play
// list) share: moving the one selected entry of a list, and enabling the
// four buttons by the selections.
#pragma once

class QListWidget;
class QPushButton;

namespace tunebay::dialogs {

// Moves the single selected entry by `by` places (not beyond either end)
// and keeps it selected; false when nothing moved.
bool MoveSelectedEntry(QListWidget* list, int by);

struct ListButtons {
  QPushButton* add;
  QPushButton* remove;
  QPushButton* move_up;
  QPushButton* move_down;
};

// Add needs a selection in `from`, Remove one in `to`, Up and Down exactly
// one selected entry of `to` not at that end.
void EnableListButtons(const QListWidget* from, const QListWidget* to, const ListButtons& buttons);

}  // namespace tunebay::dialogs
