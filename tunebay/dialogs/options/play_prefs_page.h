// The "Play preferences" page: the six per-disc preferences in two sets
// (all discs, and the disc in the drive), the exit options common to all
// discs, and the disc's play list through the play list editor.
#pragma once

#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "tunebay/dialogs/options_page.h"

namespace Ui {
class PlayPrefsPage;
}

namespace tunebay::dialogs {

inline constexpr int kPageMaxPlayList = 512;

// One set of the per-disc preferences.
struct PlayPreferences {
  int auto_start = 1;
  int continuous = 0;
  int random = 0;
  int recall_pos = 1;
  int eject_at_end = 0;
  int recall_hours = 2;
  bool changed = false;
};

// Whether a, as shown, holds other values than b.
bool ValuesDiffer(const PlayPreferences& a, const PlayPreferences& b);

class CPlayPrefsPage : public COptionsPage {
  Q_OBJECT

 public:
  explicit CPlayPrefsPage(const OptionsContext& context, QWidget* parent = nullptr);
  ~CPlayPrefsPage() override;

  void Load() override;
  bool OnKillActive() override { return StoreFields(); }
  void Apply() override;

  // 0 all discs, 1 this disc only.
  const PlayPreferences& set(int index) const { return sets_[index]; }
  const std::vector<int>& playList() const { return play_list_; }
  bool playListChanged() const { return play_list_changed_; }
  // Takes an edited play list (at most 512 entries kept); marks it changed
  // when it differs from the page's.
  void TakePlayList(std::vector<int> list);
  // Opens the play list editor (the page's button).
  void EditPlayList();
  Ui::PlayPrefsPage* ui() const { return ui_.get(); }

 private:
  void ShowSet(int index);
  // Copies the bound controls into the selected set; false when a field is
  // out of its range.
  bool StoreFields();
  void SelectSet(int index);
  void MarkSetChanged();
  void UpdateEnables();

  std::unique_ptr<Ui::PlayPrefsPage> ui_;
  std::array<PlayPreferences, 2> sets_;
  std::array<PlayPreferences, 2> loaded_sets_;  // as read, for writing only what changed
  int shown_set_ = 0;
  bool disc_loaded_ = false;
  uint32_t disc_id_ = 0;
  std::vector<int> play_list_;
  bool play_list_changed_ = false;
  bool filling_ = false;
};

}  // namespace tunebay::dialogs
