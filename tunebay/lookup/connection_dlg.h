// CConnectionDlg: the connection status window of one lookup run (a disc
// lookup, the server-list update or the upgrade check). It shows the
// connecting animation, the run's current step and Cancel. Modeless it sits
// on the desktop where it was last closed (or minimized, if it was closed
// so) and closes itself when the run finishes; modal it blocks its caller.
//
// The dialog never owns the worker: the run (AcquisitionRunner) cuts its
// worker loose when cancelled or deleted, so the window may go at any time
// and nothing is ever posted to it afterwards.
#pragma once

#include <QPointer>
#include <QString>

#include "tunebay/acquisition.h"
#include "tunelib/kit/skin/bkgnd_dialog.h"

class CAnimStatic;
class QLabel;
class QPushButton;

namespace tunebay {

class CConnectionDlg : public CBkgndDialog {
  Q_OBJECT

 public:
  // runner: the run to show (not owned; it must outlive the dialog or be
  // deleted by its owner, which the dialog notices).
  CConnectionDlg(AcquisitionRunner* runner, const QString& caption, QWidget* parent = nullptr);
  ~CConnectionDlg() override;

  // Starts the run and shows it modally until it finished or was cancelled.
  HRESULT RunModal();
  // Shows a started run as a modeless window in its remembered place.
  void CreateModeless();

  bool modal() const { return modal_; }
  QString statusText() const;
  CAnimStatic* animation() const { return animation_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Cancel (button, Escape or close): the run ends as aborted at once.
  void reject() override;

 signals:
  // The run ended (finished or cancelled): what the window opened goes too.
  void runEnded();

 private:
  void BuildControls();
  void ShowAnimation();
  void RunFinished();
  void SaveWindowState();

  QPointer<AcquisitionRunner> runner_;
  CAnimStatic* animation_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool modal_ = false;
  bool finished_ = false;
};

// The presenter the player's windows give the engine: every run in a
// CConnectionDlg.
class ConnectionDlgPresenter : public LookupPresenter {
 public:
  // The match chooser stands above the run's window and leaves its Cancel
  // working: cancelling the run closes the chooser.
  QObject* ShowModeless(AcquisitionRunner* runner, const QString& caption) override;
  HRESULT RunModal(AcquisitionRunner* runner, const QString& caption) override;
  int ChooseMatch(const std::vector<vantrel::cddb::MatchSummary>& offered) override;

 private:
  QPointer<CConnectionDlg> window_;  // the latest run's window
};

}  // namespace tunebay
