// CProgressDlg: the window of an import or export. Modeless and hidden until
// the first progress report; it shows the plug-in's status text and a
// percentage bar. Its Cancel button asks the plug-in to stop at the next
// record; the window blocks the rest of the program meanwhile, so nothing
// else starts while the plug-in runs.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;
class CPercentProgressCtrl;

class CProgressDlg : public QDialog {
  Q_OBJECT

 public:
  CProgressDlg(const QString& caption, QWidget* parent = nullptr);

  void SetStatusText(const QString& text);
  // Shows the window if hidden, sets the bar and keeps the window
  // responsive: events are handled at most every 50 ms, so a fast plug-in
  // is not slowed by painting.
  void SetProgress(uint32_t position, uint32_t total);
  bool cancel_requested() const { return cancel_requested_; }

  QLabel* status() const { return status_; }
  CPercentProgressCtrl* bar() const { return bar_; }
  QPushButton* cancel_button() const { return cancel_; }

 protected:
  void reject() override;  // Escape and the close box ask to cancel too

 private:
  void Pump(bool now);

  QLabel* status_;
  CPercentProgressCtrl* bar_;
  QPushButton* cancel_;
  bool cancel_requested_ = false;
  QElapsedTimer since_pump_;
};
