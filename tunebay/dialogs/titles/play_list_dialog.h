// The "Define Play List" dialog: which playable tracks of the disc are
// played, in which order, repetitions allowed, as many entries as the
// record's list form holds.
#pragma once

#include <memory>
#include <vector>

#include "tunebay/dialogs/titles/disc_copy.h"
#include "tunebay/int_list.h"
#include "tunelib/kit/skin/bkgnd_dialog.h"

namespace Ui {
class PlayListDialog;
}
class QListWidget;

namespace tunebay::dialogs {

inline constexpr int kEditorMaxPlayList = kIntListMaxValue;

class CPlayListDialog : public CBkgndDialog {
  Q_OBJECT

 public:
  CPlayListDialog(DiscCopy disc, const std::vector<int>& play_list, QWidget* parent = nullptr);
  ~CPlayListDialog() override;

  std::vector<int> result() const;
  Ui::PlayListDialog* ui() const { return ui_.get(); }

  void Add();
  void Remove();
  void Move(int by);
  void Reset();

 private:
  void AppendEntry(QListWidget* list, int track);
  void Changed();
  void UpdateButtons();

  std::unique_ptr<Ui::PlayListDialog> ui_;
  DiscCopy disc_;
};

// "Total:  %d:%02d", from one hour on "Total:  %d:%02d:%02d".
std::string FormatPlayListTotal(int frames);

}  // namespace tunebay::dialogs
