// Speed figures in the debug output (REKKA_DEBUG=1), measured to the paint
// a person sees: "PROFILE: <ms> ms (<what>)" for the first page after the
// process started, every later page from the moment it was asked for, and
// every tree expansion from the click or key that asked for it; and when
// the tree and the page showed another program's change (wall clock).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

namespace rekkaapp {

class CContentView;
class CBrowserDoc;
class CMainFrame;

class PaintProfile : public QObject {
  Q_OBJECT

 public:
  explicit PaintProfile(CMainFrame* frame);
  // Follows the content tree once the band exists.
  void WatchTree();
  // Times the showing of each change another program made.
  void WatchOutsideChanges(CBrowserDoc* doc);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void NoteOutsideChangeShown(QObject* painted);
  CMainFrame* frame_;
  // What the filter compares with: the frame itself is half destroyed when
  // its last events come (closing it deactivates the window).
  QPointer<CContentView> view_;
  QPointer<QObject> tree_;
  QElapsedTimer clock_;
  bool first_page_ = true;
  QString page_pending_;   // shown, not yet painted
  QString page_asked_;
  QString tree_pending_;
  QObject* tree_viewport_ = nullptr;
  bool outside_tree_pending_ = false;
  bool outside_page_asked_ = false;
  bool outside_page_pending_ = false;
};

// Milliseconds since this process started.
qint64 ProcessAgeMs();
// Resident memory of this process in kilobytes.
long ResidentKilobytes();

}  // namespace rekkaapp
