// CMainFrame: the browser's main window. A toolbar (with or without button
// labels), the page view as its client, the content band with the content
// tree at its left, a status bar; full screen; commands routed to the tree
// while the keyboard focus is in the band, else to the page view; the
// layout kept in the per-user settings (section "Layout"); the Options
// sheet; starting the player.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QRect>
#include <cstdint>

class QAction;
class QToolBar;
class QLabel;

namespace rekkaapp {

class CBrowserDoc;
class CContentView;
class CContentBand;
class CContentTree;
class CDamagedBar;

// The layout values read at start and written at close.
struct FrameLayout {
  int window_state = 3;  // 0 normal, 1 full screen, 2 minimised, 3 maximised
  QRect rect{0, 0, 600, 400};  // the normal window's, whatever the state
  bool has_rect = false;       // a rectangle was saved before
  bool large_toolbar = true;
  bool status_bar = true;
  bool tool_bar = true;
  bool show_content = false;
  int content_band_size = -1;

  static FrameLayout Read();
  void Write() const;
};

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(CBrowserDoc* doc, QWidget* parent = nullptr);
  ~CMainFrame() override;

  CContentView* view() const { return view_; }
  CContentBand* band() const { return band_; }
  CDamagedBar* damaged_bar() const { return damaged_bar_; }
  CContentTree* tree() const;
  QAction* action(const QString& name) const { return actions_.value(name); }

  // Applies the layout read from the settings (window state, labels, bars).
  void RestoreLayout(const FrameLayout& layout);
  FrameLayout CurrentLayout() const;

  void ShowContentBand(bool show);
  bool content_shown() const { return content_shown_; }
  void set_band_width_wanted(int width);
  int band_width_wanted() const { return band_width_wanted_; }
  int band_width_used() const;

  void SetButtonLabels(bool on);
  bool button_labels() const { return button_labels_; }
  void ToggleFullScreen();
  bool full_screen() const { return full_screen_; }

  // The commands that go to the tree while it has the focus.
  bool TreeHasFocus() const;
  void UpdateCommands();

  void SetStatusText(const QString& text);
  // F6 and Shift+F6: the keyboard focus goes between the tree and the page.
  void SwitchPane();
  void UpdateTitle();
  // The File menu's entries of the catalogues opened last.
  void ShowRecentFiles(const QStringList& files);

 signals:
  void settingsChanged();
  void openRequested(const QString& path, bool create);
  void bandCreated();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A catalogue file dropped on the window is opened.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QAction* AddAction(const QString& name, const QString& text, const QString& label = {});
  void MakeActions();
  void MakeMenus();
  void MakeToolBar();
  void LayOut();
  void RunPlayer();
  void ShowOptions();
  void FileNew();
  void FileOpen();
  void RoutedRefresh();
  void RoutedDelete();
  void RoutedProperties();

  CBrowserDoc* doc_;
  CContentView* view_ = nullptr;
  CContentBand* band_ = nullptr;
  CDamagedBar* damaged_bar_ = nullptr;  // above the page view, read-only catalogues only
  QWidget* client_ = nullptr;
  QLabel* status_label_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QHash<QString, QAction*> actions_;
  QMenu* file_menu_ = nullptr;
  QAction* exit_separator_ = nullptr;
  QList<QAction*> recent_actions_;
  bool button_labels_ = true;
  bool status_shown_ = true;
  bool full_screen_ = false;
  bool content_shown_ = false;
  int band_width_wanted_ = 300;
  QRect saved_rect_;
  Qt::WindowStates state_before_full_screen_;
};

}  // namespace rekkaapp
