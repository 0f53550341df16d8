// CColorPopup: the colour chooser that drops down from a CColorButton. A row
// of greys over a grid of 24 hues by 24 shades, and a band with the buttons
// "More..." and "Default", a preview of the current and the hovered colour,
// and the hovered colour as "red, green, blue". The mouse (or the arrow keys
// and Enter) picks a colour; Escape or a click outside cancels.
//
// When it closes it emits Closed once with the result: kCancelled,
// kColorChosen (with the colour), kDefault or kMore. Assistive technology
// sees its cells as buttons named by colour (color_popup_accessible.h).
#pragma once

#include <QColor>
#include <QWidget>

class QAbstractButton;

class CColorPopup : public QWidget {
  Q_OBJECT

 public:
  enum Result { kCancelled = 0, kColorChosen = 1, kDefault = 2, kMore = 3 };
  static constexpr int kRows = 24, kColumns = 24, kCell = 12;
  // Places for assistive technology: the cells (the grey row first, then
  // the grid row by row), then "More..." and "Default".
  static constexpr int kCellPlaces = kColumns * (kRows + 1);
  static constexpr int kMorePlace = kCellPlaces, kDefaultPlace = kCellPlaces + 1, kPlaces = kCellPlaces + 2;

  CColorPopup();
  ~CColorPopup() override;

  // Shows the pop-up below owner (above it, or further left, where the
  // screen ends there). It deletes itself when closed.
  void Create(QAbstractButton* owner);
  void SetCurrentColor(QColor color);
  QColor CurrentColor() const { return current_; }

  // The colour of a cell: row -1 is the grey row.
  static QColor CellColor(int column, int row);

  // A place's rectangle, its colour (invalid for the buttons), the place
  // under a point (-1 none) and the hovered one (-1 none), all in the
  // pop-up's coordinates.
  QRect PlaceRect(int place) const;
  static QColor PlaceColor(int place);
  int PlaceAt(QPoint point) const;
  int HoveredPlace() const;
  // Ends the pop-up as a click on the place does, once the caller has
  // returned to the event loop (its answer may open a modal dialog).
  void PressPlace(int place);

 signals:
  void Closed(int result, QColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Button { kNone, kMore, kDefault };
  struct Cell {
    int column = -1, row = -2;  // row -1: the grey row; column -1: none
    bool valid() const { return column >= 0; }
    bool operator==(const Cell&) const = default;
  };

  static Cell CellOfPlace(int place);
  static int PlaceOfCell(Cell cell);
  QRect CellRect(Cell cell) const;
  Cell CellAt(QPoint point) const;
  Cell CellOf(QColor color) const;
  QRect ButtonRect(Button button) const;
  Button ButtonAt(QPoint point) const;
  void SetHovered(Cell cell);
  void Finish(int result);

  QColor current_ = Qt::black;
  Cell hovered_;
  Button pressed_ = Button::kNone;
  bool finished_ = false;
};
