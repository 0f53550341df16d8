// The tray menu on screen: a QMenu filled from the menu model, drawn by the
// player's own style (pictures in a column, titles in the second font,
// default commands in bold, a side banner). The same QActions carry plain
// texts, check marks and pictures, so that a tray host that draws menus
// itself (StatusNotifier) shows the same menu.
#pragma once

#include <QMenu>
#include <QProxyStyle>

#include <vector>

#include "tunebay/tray/menu_model.h"

namespace tunebay::tray {

// The property of each QAction that holds its command id.
inline constexpr char kCommandProperty[] = "tunebayCommand";

class CMenuStyle : public QProxyStyle {
  Q_OBJECT

 public:
  CMenuStyle();

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override;
};

class CTrayMenu : public QMenu {
  Q_OBJECT

 public:
  explicit CTrayMenu(QWidget* parent = nullptr);

  // Replaces the items (and the sub-menus built for the last opening).
  void Fill(const std::vector<MenuItem>& items, bool show_banner);
  bool showsBanner() const { return banner_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void AddItems(QMenu* menu, const std::vector<MenuItem>& items);

  bool banner_ = false;
  CMenuStyle* style_;
};

// The pieces of a text in the model's form: alternately normal and title
// font, the first normal. The text after a tab goes to the right column.
struct SplitText {
  QStringList pieces;
  QString right;
};
SplitText SplitMenuText(const QStringList& pieces);

}  // namespace tunebay::tray
