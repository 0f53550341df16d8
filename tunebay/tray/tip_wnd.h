// CTipWnd: the player's own small tip window, shown near the tray when a new
// disc or track arrives and when the mouse rests on the icon. It never takes
// the focus, hides itself after 8 seconds, on a click inside it or when the
// cursor leaves where it was (as its flags say), and is hidden rather than
// destroyed between tips.
#pragma once

#include <QFont>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tunebay/player_clock.h"

namespace tunebay::tray {

inline constexpr int kTipLifetimeMs = 8000;
inline constexpr int kTipCheckMs = 100;
inline constexpr int kTipTextWidth = 300;  // lines are wrapped at this width

class CTipWnd : public QWidget {
  Q_OBJECT

 public:
  // clock: where the 8 seconds are counted (tests move it by hand); must
  // outlive the window. cursor: the cursor position, QCursor::pos() when empty.
  explicit CTipWnd(PlayerClock* clock, std::function<QPoint()> cursor = {});

  // Shows text for the point (x, y) with the behaviour flags of
  // tip_placement.h.
  void Show(int x, int y, const std::string& text, int flags);
  // false when the tip was not shown.
  bool Hide();
  bool IsShown() const { return isVisible(); }
  // Replaces the text; size and place follow, then a repaint.
  void SetText(const std::string& text);
  const QString& text() const { return text_; }
  int flags() const { return flags_; }

  // One check as the 100 ms timer makes it (public for the tests).
  void Check();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  const QFont& TipFont();
  void Place();
  QPoint Cursor() const;
  void HideOnClick();

  PlayerClock* clock_;
  std::function<QPoint()> cursor_;
  QString text_;
  int flags_ = 0;
  uint32_t deadline_ = 0;
  QPoint anchor_;
  QPoint position_;
  QTimer check_timer_;
  std::optional<QFont> font_;
};

}  // namespace tunebay::tray
