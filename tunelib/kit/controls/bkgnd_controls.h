// The controls that let the skin show through: they paint no background of
// their own, only their box, frame and text (in the button-text colour, grey
// when disabled), so the dialog's skin is what lies behind them.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

class CBkgndCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit CBkgndCheckBox(const QString& text = QString(), QWidget* parent = nullptr);
};

// An automatic radio button checks itself and clears the others of its
// group; one that is not automatic only reports the click (clicked()), and
// its owner sets the check states.
class CBkgndRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit CBkgndRadioButton(const QString& text = QString(), QWidget* parent = nullptr);
  void SetAutomatic(bool automatic);
  bool IsAutomatic() const { return automatic_; }

 protected:
  void nextCheckState() override;

 private:
  bool automatic_ = true;
};

class CBkgndGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  explicit CBkgndGroupBox(const QString& title = QString(), QWidget* parent = nullptr);
};

// Setting a shorter text repaints what lies under the old one.
class CBkgndStatic : public QLabel {
  Q_OBJECT
 public:
  explicit CBkgndStatic(const QString& text = QString(), QWidget* parent = nullptr);
  void SetWindowText(const QString& text);
};
