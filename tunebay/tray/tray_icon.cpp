#include "tunebay/tray/tray_icon.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

#include "tunebay/fatal_exception.h"
#include "tunebay/instance_protocol.h"
#include "tunebay/tray/command_table.h"
#include "tunebay/tray/menu_shape.h"
#include "tunebay/tray/open_dialog.h"
#include "tunebay/tray/tip_format.h"
#include "tunebay/tray/tip_placement.h"

namespace tunebay::tray {

namespace {

bool Near(QPoint a, QPoint b, int distance) {
  return std::abs(a.x() - b.x()) < distance && std::abs(a.y() - b.y()) < distance;
}

// The hover tip hides on a click and when the cursor moves away, and at the
// latest after its 8 seconds.
constexpr int kHoverTipFlags = kTipHideOnClick | kTipHideOnLeave | kTipHideAfterTimeout;

// Qt's XEmbed tray icon is a small top-level widget of this name; its mouse
// events are the only hover notices a tray gives.
constexpr char kTrayWidgetName[] = "QSystemTrayIconSys";

// Whether an application-modal window is up (it blocks every other window).
bool ApplicationModalShown() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->isModal() && widget->windowModality() == Qt::ApplicationModal) return true;
  }
  return false;
}

}  // namespace

CTrayIcon::CTrayIcon(CPlayerWnd* engine, CatalogueAccess* catalogue, PlayerClock* clock, TrayHooks hooks,
                     QObject* parent)
    : QObject(parent),
      engine_(engine),
      catalogue_(catalogue),
      clock_(clock),
      commands_(engine, catalogue, std::move(hooks)),
      click_(MakeQtClickClock(), [this] { RunClickCommand(click_index_); },
             [this] { RunClickCommand(double_click_index_); }) {
  for (TrayPicture picture : {TrayPicture::kPlaying0, TrayPicture::kPlaying1, TrayPicture::kPaused0,
                              TrayPicture::kPaused1, TrayPicture::kIdle, TrayPicture::kNoDisc,
                              TrayPicture::kDataDisc}) {
    icons_[picture] = TrayIcon(picture);
  }
  hover_timer_.setInterval(kHoverTickMs);
  connect(&hover_timer_, &QTimer::timeout, this, &CTrayIcon::HoverTick);
  connect(&icon_, &QSystemTrayIcon::activated, this, &CTrayIcon::Activated);
  // Qt opens the context menu itself (on the right button, or the host does
  // for a StatusNotifier tray); it is filled afresh each time it opens.
  icon_.setContextMenu(&menu_);
  connect(&menu_, &QMenu::aboutToShow, this, [this] {
    menu_open_ = true;
    StopHover();
    if (tip_) tip_->Hide();
    FillMenu();
  });
  connect(&menu_, &QMenu::aboutToHide, this, [this] { menu_open_ = false; });
  connect(&menu_, &QMenu::triggered, this, [this](QAction* action) {
    const QVariant id = action->property(kCommandProperty);
    if (id.isValid()) RunCommand(id.toInt());
  });
  connect(&commands_, &TrayCommands::exitRequested, this, [this] {
    icon_.hide();
    emit exitRequested();
  });
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    blocked_clicks_ = std::make_unique<BlockedTrayClicks>(
        [this] { return tray_widget_ ? static_cast<uintptr_t>(tray_widget_->winId()) : uintptr_t{0}; },
        [this] { return tray_blocked_; }, [this](const BlockedPress& press) { BlockedPressed(press); });
    QCoreApplication::instance()->installNativeEventFilter(blocked_clicks_.get());
  }
}

CTrayIcon::~CTrayIcon() {
  if (blocked_clicks_) QCoreApplication::instance()->removeNativeEventFilter(blocked_clicks_.get());
  if (tray_widget_) tray_widget_->removeEventFilter(this);
  icon_.setContextMenu(nullptr);
}

void CTrayIcon::Attach() {
  if (attached_) return;
  attached_ = true;
  display_ = ReadDisplaySettings(catalogue_);
  ReloadMenuSettings();
  connect(engine_, &CPlayerWnd::refreshRequested, this, &CTrayIcon::Refresh);
  connect(engine_, &CPlayerWnd::newDiscTip, this, [this](int) {
    if (!PopupTip(kPopupNewDisc)) PopupTip(kPopupNewTrack);
  });
  connect(engine_, &CPlayerWnd::newTrackTip, this, [this](int) { PopupTip(kPopupNewTrack); });
  connect(engine_, &CPlayerWnd::menuRequested, this, [this](int x, int y) { OpenMenuAt(QPoint(x, y)); });
  connect(engine_, &CPlayerWnd::shuttingDown, this, [this] {
    StopHover();
    tip_.reset();
  });
  connect(engine_, &CPlayerWnd::fatalEnd, this, [this] { icon_.hide(); });
  // Whoever asks for a second dialog (the tray, Exit, Acquire, the desktop's
  // media controls) gets the open one in front.
  connect(engine_, &CPlayerWnd::raiseDialogRequested, this, [this] { RaiseOpenDialog(*engine_); });
  engine_->setModalProbe([] { return QApplication::activeModalWidget() != nullptr; });
  // A tray host that draws the menu itself may read it without asking for a
  // fresh one first: keep it current whenever the state or the track moves.
  connect(engine_, &CPlayerWnd::stateChanged, this, &CTrayIcon::RefreshHostMenu);
  connect(engine_, &CPlayerWnd::newTrackTip, this, &CTrayIcon::RefreshHostMenu);
  // Once the event loop runs, when the program has set up its other controls.
  QTimer::singleShot(0, this, [this] {
    SayWhereToControlOnce();
    RefreshHostMenu();
  });
}

void CTrayIcon::RefreshHostMenu() {
  // Our own menu (XEmbed) is filled as it opens, and without a tray there is
  // nobody to read it; never refill an open one.
  if (menu_open_ || HoverTipsAvailable() || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  FillMenu();
}

void CTrayIcon::FillMenu() {
  Guarded([this] { menu_.Fill(CurrentMenu(), catalogue_->GetInt("Display", "ShowMenuBitmap", 1) != 0); });
}

// ---- icon and tooltip ----

bool CTrayIcon::HoverTipsAvailable() const { return tray_widget_ != nullptr; }

QString CTrayIcon::SystemTooltipText() const {
  // The tray's own tooltip when asked for it, and wherever the tray gives
  // no hover notices for our tip (a StatusNotifier host).
  if (!display_.use_standard_tips && HoverTipsAvailable()) return {};
  QString text = QString::fromStdString(tooltip_text_).left(kSystemTooltipLength);
  // Qt's tooltip would take a text that looks like markup for rich text.
  if (HoverTipsAvailable()) text = "<p style='white-space:pre'>" + text.toHtmlEscaped() + "</p>";
  return text;
}

void CTrayIcon::UpdateSystemTooltip() {
  const QString text = SystemTooltipText();
  if (text == system_tooltip_ && added_) return;
  system_tooltip_ = text;
  icon_.setToolTip(text);
}

void CTrayIcon::Refresh() {
  if (display_.animation_on) phase_ ^= 1;
  const int state = engine_->state();
  const TrayPicture picture = PictureForState(state, engine_->hasDataTrack(), display_.animation_on ? phase_ : 0);
  const bool text_changed = UpdateTooltipText();
  FindTrayWidget();
  if (!added_ || picture != last_picture_) {
    // The panel redraws the icon only when its picture changes.
    icon_.setIcon(icons_[picture]);
    last_picture_ = picture;
    ++picture_changes_;
  }
  if (!added_ || text_changed) UpdateSystemTooltip();
  if (!added_) {
    added_ = true;
    icon_.show();
  }
}

bool CTrayIcon::UpdateTooltipText() {
  // The polls of an idle player change nothing the text shows: format it
  // only when something it is made of moved.
  const TipSource source = TipSourceOf(*engine_);
  const TipInputs inputs{engine_->discRevision(), source.state, source.position, source.next_order_position};
  if (tip_inputs_ == inputs) return false;
  tip_inputs_ = inputs;
  std::string text = FormatTip(display_.formats[source.state & 3], source);
  if (text == tooltip_text_) return false;
  tooltip_text_ = std::move(text);
  if (tip_ && tip_->IsShown()) tip_->SetText(tooltip_text_);
  return true;
}

void CTrayIcon::SayWhereToControlOnce() {
  if (told_no_tray_ || QSystemTrayIcon::isSystemTrayAvailable()) return;
  told_no_tray_ = true;
  std::string where = "`tunetool remote next|prev|stop|play|state` (the instance socket " +
                      instance::SocketPath() + ")";
  if (!other_controls_.empty()) where += " or " + other_controls_;
  std::fprintf(stderr,
               "tunebay: this desktop shows no tray; the player keeps running and its icon appears when a "
               "tray does.\ntunebay: control it with %s.\n",
               where.c_str());
}

void CTrayIcon::FindTrayWidget() {
  if (tray_widget_ || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // Going through every widget is the dearest part of a refresh, and the
  // tray's widget comes with a window of its own: look again only when a
  // window came or went (an unchanged list shares its data, so this is cheap).
  const QWindowList windows = QGuiApplication::allWindows();
  if (windows_seen_ && windows == *windows_seen_) return;
  windows_seen_ = windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() != QLatin1String(kTrayWidgetName)) continue;
    tray_widget_ = widget;
    tray_blocked_ = ApplicationModalShown();
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
    UpdateSystemTooltip();
    return;
  }
}

void CTrayIcon::ReloadDisplaySettings() {
  if (commands_.hooks().reload_appearance) commands_.hooks().reload_appearance();
  display_ = ReadDisplaySettings(catalogue_);
  tip_inputs_.reset();  // the formats may have changed
  if (!display_.animation_on) phase_ = 0;
  if (added_) UpdateSystemTooltip();
}

void CTrayIcon::ReloadMenuSettings() {
  shape_ = ReadMenuShape(catalogue_);
  click_index_ = catalogue_->GetInt("General", "ClickCommand", 4);
  double_click_index_ = catalogue_->GetInt("General", "DblClickCommand", 9);
}

// ---- tips ----

CTipWnd* CTrayIcon::Tip() {
  if (!tip_) tip_ = std::make_unique<CTipWnd>(clock_, cursor_);
  return tip_.get();
}

void CTrayIcon::ShowTip(int x, int y, int flags) { Tip()->Show(x, y, tooltip_text_, flags); }

bool CTrayIcon::PopupTip(int kind) {
  if (!(display_.popup_mask & kind)) return false;
  const QRect icon = icon_.geometry();
  QScreen* screen = icon.isValid() ? QGuiApplication::screenAt(icon.center()) : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const QRect available = screen ? screen->availableGeometry() : area;
  const TipAnchor anchor = PopupAnchor(area, PanelRect(area, available, icon));
  StopHover();
  ShowTip(anchor.x, anchor.y, anchor.flags);
  return true;
}

QPoint CTrayIcon::Cursor() const { return cursor_ ? cursor_() : QCursor::pos(); }

void CTrayIcon::StopHover() { hover_timer_.stop(); }

void CTrayIcon::MouseMoved() {
  if (display_.use_standard_tips || menu_open_ || hover_timer_.isActive() || (tip_ && tip_->IsShown())) return;
  hover_start_ = hover_last_ = Cursor();
  hover_countdown_ = kHoverTicks;
  hover_timer_.start();
}

void CTrayIcon::HoverTick() {
  const QPoint cursor = Cursor();
  if (Near(cursor, hover_last_, 2)) {
    --hover_countdown_;
    if (hover_countdown_ <= 0 && !engine_->hoverBlocked()) {
      StopHover();
      ShowTip(hover_last_.x(), hover_last_.y(), kHoverTipFlags);
    }
    if (hover_countdown_ < 0) hover_countdown_ = 0;
    return;
  }
  hover_last_ = cursor;
  if (Near(cursor, hover_start_, 8)) {
    hover_countdown_ = kHoverTicks;
    hover_timer_.start();
  } else {
    StopHover();
  }
}

bool CTrayIcon::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tray_widget_) {
    switch (event->type()) {
      case QEvent::Enter:
      case QEvent::MouseMove:
      case QEvent::HoverMove:
        MouseMoved();
        break;
      case QEvent::WindowBlocked:
        tray_blocked_ = true;
        break;
      case QEvent::WindowUnblocked:
        tray_blocked_ = false;
        last_blocked_left_.reset();
        break;
      case QEvent::MouseButtonRelease:
        // A left release counts as a move: the tip may follow a click.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) MouseMoved();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

// ---- clicks and the menu ----

void CTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
  StopHover();
  if (tip_) tip_->Hide();
  // Without the tray's widget the host is a StatusNotifier one: it sends
  // one Activate per click and never a double click of its own.
  const bool host_clicks = !HoverTipsAvailable();
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      if (host_clicks) {
        click_.HostActivated();
      } else {
        click_.LeftButtonDown();
      }
      break;
    case QSystemTrayIcon::DoubleClick: click_.LeftDoubleClick(); break;
    // The middle button, and a host's secondary activation: the second
    // command, where a host has no double click to offer.
    case QSystemTrayIcon::MiddleClick: RunClickCommand(double_click_index_); break;
    // A host that asks for the menu rather than drawing it; on XEmbed Qt
    // has opened it already.
    case QSystemTrayIcon::Context:
      if (host_clicks && !menu_open_) OpenMenuAt(Cursor());
      break;
    default: break;
  }
}

void CTrayIcon::BlockedPressed(const BlockedPress& press) {
  switch (press.button) {
    case 1: {
      // As Qt tells them: a second press within the interval is a double click.
      const auto interval = static_cast<uint32_t>(QApplication::doubleClickInterval());
      const bool twice = last_blocked_left_ && press.time_ms - *last_blocked_left_ < interval;
      last_blocked_left_ = twice ? std::nullopt : std::optional<uint32_t>(press.time_ms);
      Activated(twice ? QSystemTrayIcon::DoubleClick : QSystemTrayIcon::Trigger);
      break;
    }
    case 2: Activated(QSystemTrayIcon::MiddleClick); break;
    case 3:
      StopHover();
      if (tip_) tip_->Hide();
      OpenMenuAt(Cursor());
      break;
    default: break;
  }
}

void CTrayIcon::RunClickCommand(int index) {
  if (const int id = ClickCommandId(index)) RunCommand(id);
}

void CTrayIcon::RunCommand(int command_id) {
  Guarded([this, command_id] { commands_.Run(command_id); });
}

void CTrayIcon::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const CFatalException&) {
    // The catalogue failed (the message was shown): end in order.
    icon_.hide();
    QCoreApplication::exit(1);
  }
}

std::vector<MenuItem> CTrayIcon::CurrentMenu() {
  MenuContext context = commands_.Context();
  context.click_id = ClickCommandId(click_index_);
  context.double_click_id = ClickCommandId(double_click_index_);
  return BuildMenu(shape_, context);
}

void CTrayIcon::OpenMenuAt(QPoint point) { menu_.popup(point); }

}  // namespace tunebay::tray
