// CTrayIcon: the player's face in the tray. It shows the engine's state as
// the icon's picture (animated while playing or paused), keeps the tooltip
// text, announces new discs and tracks in the tip window, shows the same tip
// when the mouse rests on the icon, turns clicks into the click commands
// and opens the menu. It is fed by the engine's signals; the engine knows
// nothing of it.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tunebay/player_clock.h"
#include "tunebay/player_wnd.h"
#include "tunebay/tray/blocked_tray_clicks.h"
#include "tunebay/tray/click_timer.h"
#include "tunebay/tray/display_settings.h"
#include "tunebay/tray/tip_wnd.h"
#include "tunebay/tray/tray_commands.h"
#include "tunebay/tray/tray_menu.h"
#include "tunebay/tray/tray_pictures.h"

class QWindow;

namespace tunebay::tray {

// The message the Display options page sends after a change.
inline constexpr uint32_t kMessageReloadDisplay = 1073;
inline constexpr int kHoverTickMs = 100;
inline constexpr int kHoverTicks = 4;
inline constexpr int kSystemTooltipLength = 63;

class CTrayIcon : public QObject {
  Q_OBJECT

 public:
  // engine, catalogue and clock must outlive it. Call Attach once the
  // catalogue is open and before the engine starts.
  CTrayIcon(CPlayerWnd* engine, CatalogueAccess* catalogue, PlayerClock* clock, TrayHooks hooks = {},
            QObject* parent = nullptr);
  ~CTrayIcon() override;

  // Reads the settings and follows the engine from now on.
  void Attach();

  // Icon and tooltip after a poll.
  void Refresh();
  // A pop-up tip for a new disc (kPopupNewDisc) or track (kPopupNewTrack);
  // false when the settings leave it out.
  bool PopupTip(int kind);
  // Message 1073: re-reads the display settings.
  void ReloadDisplaySettings();
  // After the Customize page: the menu shape and the click commands.
  void ReloadMenuSettings();
  // Where else the player can be controlled, named in the message for a
  // desktop without a tray (the instance socket is always named).
  void SetOtherControls(std::string where) { other_controls_ = std::move(where); }
  // Opens the menu at a screen point.
  void OpenMenuAt(QPoint point);
  // The menu as it would open now.
  std::vector<MenuItem> CurrentMenu();

  // Mouse notices of the icon (the tray widget's events and Qt's activation
  // reasons end here). An XEmbed tray gives presses, double clicks and the
  // right button (Qt opens the menu); a StatusNotifier host gives Activate
  // as Trigger, SecondaryActivate as MiddleClick and ContextMenu as Context.
  void MouseMoved();
  void Activated(QSystemTrayIcon::ActivationReason reason);
  // A press on the XEmbed icon that a modal dialog kept from Qt.
  void BlockedPressed(const BlockedPress& press);
  // One tick of the hover timer (public for the tests).
  void HoverTick();

  // Seen by the tests.
  const std::string& tooltipText() const { return tooltip_text_; }
  std::optional<TrayPicture> picture() const { return last_picture_; }
  int pictureChanges() const { return picture_changes_; }
  CTipWnd* tipWindow() const { return tip_.get(); }
  CTrayMenu* menu() { return &menu_; }
  QSystemTrayIcon* icon() { return &icon_; }
  TrayCommands* commands() { return &commands_; }
  bool hoverRunning() const { return hover_timer_.isActive(); }
  bool trayBlocked() const { return tray_blocked_; }
  void setCursorSource(std::function<QPoint()> cursor) { cursor_ = std::move(cursor); }

 signals:
  // The Exit command: the icon is gone, the program ends.
  void exitRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CTipWnd* Tip();
  void ShowTip(int x, int y, int flags);
  void StopHover();
  void FillMenu();
  void RefreshHostMenu();
  void RunCommand(int command_id);
  // Runs work from an event of the tray; a catalogue failure ends the program.
  void Guarded(const std::function<void()>& work);
  void RunClickCommand(int index);
  void UpdateSystemTooltip();
  // Formats the tooltip text when what it shows may have changed; true when
  // the text is new.
  bool UpdateTooltipText();
  void FindTrayWidget();
  void SayWhereToControlOnce();
  QPoint Cursor() const;
  QString SystemTooltipText() const;
  bool HoverTipsAvailable() const;

  CPlayerWnd* engine_;
  CatalogueAccess* catalogue_;
  PlayerClock* clock_;
  QSystemTrayIcon icon_;
  TrayCommands commands_;
  CTrayMenu menu_;
  std::unique_ptr<CTipWnd> tip_;
  ClickTimer click_;
  QTimer hover_timer_;
  int hover_countdown_ = 0;
  QPoint hover_last_;
  QPoint hover_start_;
  std::function<QPoint()> cursor_;

  DisplaySettings display_;
  std::vector<int> shape_;
  int click_index_ = 4;
  int double_click_index_ = 9;

  std::map<TrayPicture, QIcon> icons_;
  int phase_ = 0;
  std::optional<TrayPicture> last_picture_;
  int picture_changes_ = 0;
  // What the tooltip text was last made of.
  struct TipInputs {
    uint64_t disc_revision;
    int state;
    uint32_t position;
    int next_order_position;
    bool operator==(const TipInputs&) const = default;
  };
  std::optional<TipInputs> tip_inputs_;
  std::string tooltip_text_;
  QString system_tooltip_;
  bool added_ = false;
  bool menu_open_ = false;
  bool attached_ = false;
  bool told_no_tray_ = false;
  std::string other_controls_;
  QPointer<QWidget> tray_widget_;
  // The windows there were at the last look for the tray's widget.
  std::optional<QList<QWindow*>> windows_seen_;
  // Whether a modal dialog keeps the tray widget's input from Qt, and the
  // X time of the last such left press (for telling double clicks).
  bool tray_blocked_ = false;
  std::optional<uint32_t> last_blocked_left_;
  std::unique_ptr<BlockedTrayClicks> blocked_clicks_;
};

}  // namespace tunebay::tray
