// CHyperLink: a text that behaves like a web link. It shows its address as
// tooltip, changes colour under the mouse and with the focus, opens the
// address (OpenLink) on a click, Enter or the space bar, and explains a
// failure in the link error box; after a successful open it shows as
// visited. Assistive technology sees a link with a Press action
// (hyper_link_accessible.h).
#pragma once

#include <QColor>
#include <QCursor>
#include <QLabel>
#include <cstdint>

class CHyperLink : public QLabel {
  Q_OBJECT

 public:
  enum Flag : uint32_t {
    kUnderline = 1,        // underline the text
    kHover = 2,            // hover colour while the mouse is over the link
    kFitToText = 4,        // resize to the text, keeping the alignment
    kOpenOnButtonDown = 8, // open on button down instead of button up
    kFocusOnClick = 16,    // take the focus when clicked
    kNoDefaultCursor = 32, // do not load the default link cursor
    kNoActiveColor = 64,   // never use the active colour
  };
  static constexpr uint32_t kDefaultFlags = kUnderline | kFitToText | kFocusOnClick;

  // An invalid colour (the default) is the palette's: Link for the link,
  // Highlight while it has the focus or the mouse, LinkVisited once opened.
  struct Colors {
    QColor link;
    QColor active;
    QColor visited;
    QColor hover;
  };

  explicit CHyperLink(QWidget* parent = nullptr);
  CHyperLink(const QString& text, const QString& address, QWidget* parent = nullptr);

  // Takes the address (the text when it is empty), makes the font, fits the
  // control and sets the cursor and the tooltip. Done by itself before the
  // control is first shown; call it again after changing the text in a form.
  void Attach(const QString& address = QString());

  void SetAddress(const QString& address);
  QString GetAddress() const { return address_; }
  void SetWindowText(const QString& text);
  void SetLinkFont(const QFont& font);

  // False, changing nothing, when a bit is both removed and added.
  bool ModifyFlags(uint32_t remove, uint32_t add, bool redraw = true);
  uint32_t GetFlags() const { return flags_; }
  void SetVisited(bool visited = true);
  bool GetVisited() const { return visited_; }
  bool IsHovering() const { return hover_; }
  bool IsActive() const { return active_; }
  // The colour the text is drawn in now: the set colour for the state, or
  // the palette's link colour where that would not stand out from the
  // background.
  QColor TextColor() const;

  // Opens the address; on failure beeps and shows the link error box.
  void OpenAddress();

  // Process-wide; an invalid colour means the palette's (see Colors).
  static void SetLinkColors(QColor link, QColor active, QColor visited, QColor hover = QColor());
  static void SetColors(const Colors& colors);
  static Colors GetColors();
  static void SetLinkCursor(const QCursor& cursor);
  static void ResetLinkCursor();  // back to the default link cursor
  static QCursor GetLinkCursor();

 protected:
  static constexpr int kLegibleLightness = 80;  // of 255, between text and background

  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QColor ChosenColor(bool* set_by_program) const;
  void MakeFont();
  void FitToText();
  void SetHover(bool hover);

  QString address_;
  uint32_t flags_ = kDefaultFlags;
  bool attached_ = false;
  bool active_ = false;
  bool hover_ = false;
  bool visited_ = false;
};
