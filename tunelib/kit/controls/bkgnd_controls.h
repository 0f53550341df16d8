// The controls that let the skin show through (each can stand for its Qt
// base class in a form: promoted widgets are made with the parent alone): they paint no background of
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
  explicit CBkgndCheckBox(QWidget* parent = nullptr);
  explicit CBkgndCheckBox(const QString& text, QWidget* parent = nullptr);
};

// An automatic radio button checks itself and clears the others of its
// group; one that is not automatic only reports the click (clicked()), and
// its owner sets the check states.
class CBkgndRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit CBkgndRadioButton(QWidget* parent = nullptr);
  explicit CBkgndRadioButton(const QString& text, QWidget* parent = nullptr);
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
  explicit CBkgndGroupBox(QWidget* parent = nullptr);
  explicit CBkgndGroupBox(const QString& title, QWidget* parent = nullptr);
};

// Setting a shorter text repaints what lies under the old one.
class CBkgndStatic : public QLabel {
  Q_OBJECT
 public:
  explicit CBkgndStatic(QWidget* parent = nullptr);
  explicit CBkgndStatic(const QString& text, QWidget* parent = nullptr);
  void SetWindowText(const QString& text);
};
