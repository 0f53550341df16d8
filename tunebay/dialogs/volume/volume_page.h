// The "Volume control" page: the mixer line (a short list of the typical
// lines of every device, or any line from the Mixer Settings tree), the
// volume step, the mute level or the line's own mute switch, and the
// external volume program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tunebay/dialogs/options_page.h"
#include "tunebay/dialogs/volume/mixer.h"
#include "tunelib/kit/skin/bkgnd_dialog.h"

namespace Ui {
class VolumePage;
class MixerSettingsDialog;
}  // namespace Ui

namespace tunebay::dialogs {

// The short list: per device its first compact-disc, speakers and
// headphones lines, each with its code.
struct ShortListEntry {
  std::string name;
  uint32_t code = 0;
};
std::vector<ShortListEntry> ShortList(const std::vector<MixerDevice>& devices);

class CVolumePage : public COptionsPage {
  Q_OBJECT

 public:
  explicit CVolumePage(const OptionsContext& context, QWidget* parent = nullptr);
  ~CVolumePage() override;
  void Load() override;
  void Apply() override;

  // Selects the line of a code, adding an extra entry when the list has none.
  void SelectCode(uint32_t code);
  uint32_t selectedCode() const;
  void OpenMixerSettings();
  Ui::VolumePage* ui() const { return ui_.get(); }

 private:
  void LineChosen(int index);
  void UpdateEnables();

  std::unique_ptr<Ui::VolumePage> ui_;
  std::vector<MixerDevice> devices_;
  int extra_ = -1;  // index of the extra entry, -1 none
};

// "Mixer Settings": every device, destination and source as a tree.
class CMixerSettingsDialog : public CBkgndDialog {
  Q_OBJECT

 public:
  CMixerSettingsDialog(const std::vector<MixerDevice>& devices, uint32_t current, QWidget* parent = nullptr);
  ~CMixerSettingsDialog() override;
  uint32_t code() const;
  std::string name() const;
  // Selects the node of a code (for the tests and the keyboard).
  bool Select(uint32_t code);
  Ui::MixerSettingsDialog* ui() const { return ui_.get(); }

 private:
  std::unique_ptr<Ui::MixerSettingsDialog> ui_;
};

}  // namespace tunebay::dialogs
