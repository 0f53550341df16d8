// CBandContainerWnd: a band beside the page view that frames one child
// window (made by CreateContent) with a caption strip showing the band's
// title, a hide button, and a 3-pixel sizing strip on the edge that faces
// the view. The caption is drawn in the active colours while the keyboard
// focus is inside the band. CContentBand holds the content tree.
#pragma once

#include <QWidget>

class QToolButton;

namespace rekkaapp {

class CBandContainerWnd : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSizingStrip = 3;

  CBandContainerWnd(const QString& title, QWidget* parent = nullptr);
  ~CBandContainerWnd() override;
  // Makes the content (once) and places it.
  void CreateBand();
  QWidget* content() const { return content_; }
  bool active() const { return active_; }

 signals:
  void hideRequested();
  // The user drags the sizing strip: the band's new right edge, in the
  // parent's coordinates.
  void edgeDragged(int x);

 protected:
  virtual QWidget* CreateContent() { return nullptr; }
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int CaptionHeight() const;
  bool OnSizingStrip(const QPoint& pos) const;
  void FocusMoved();

  QWidget* content_ = nullptr;
  QToolButton* hide_button_ = nullptr;
  bool active_ = false;
  bool dragging_ = false;
  int drag_offset_ = 0;
};

class CBrowserDoc;
class CContentTree;

class CContentBand : public CBandContainerWnd {
  Q_OBJECT

 public:
  CContentBand(CBrowserDoc* doc, QWidget* parent = nullptr);
  CContentTree* tree() const;

 protected:
  QWidget* CreateContent() override;

 private:
  CBrowserDoc* doc_;
};

}  // namespace rekkaapp
