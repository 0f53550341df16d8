// The question at start-up whether the player should become the default CD
// player, and what the answer changes ("DefPlayer", "CheckIfDefault", the
// desktop's handlers).
#pragma once

#include <memory>

#include "tunelib/kit/skin/bkgnd_dialog.h"

namespace Ui {
class DefaultPlayerDialog;
}

namespace tunebay {

struct DefaultPlayerAnswer {
  bool yes = false;
  bool do_not_ask = false;
};

class CDefaultPlayerDlg : public CBkgndDialog {
  Q_OBJECT

 public:
  explicit CDefaultPlayerDlg(QWidget* parent = nullptr);
  ~CDefaultPlayerDlg() override;

  // Shows the question modally.
  DefaultPlayerAnswer Ask();

 private:
  std::unique_ptr<Ui::DefaultPlayerDialog> ui_;
};

// Yes: this program handles audio discs and track addresses, "DefPlayer" 0
// and "CheckIfDefault" 1. No with the box set: "CheckIfDefault" 0. No
// without it: nothing.
void ApplyDefaultPlayerAnswer(const DefaultPlayerAnswer& answer);

// The start-up step: asks when the player is not the default CD player.
void AskDefaultPlayerAtStart();

}  // namespace tunebay
