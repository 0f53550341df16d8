#include "tunelib/kit/controls/bkgnd_controls.h"

namespace {

void MakeTransparent(QWidget* control) {
  control->setAutoFillBackground(false);
  control->setAttribute(Qt::WA_NoSystemBackground);
}

}  // namespace

CBkgndCheckBox::CBkgndCheckBox(QWidget* parent) : CBkgndCheckBox(QString(), parent) {}
CBkgndCheckBox::CBkgndCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  MakeTransparent(this);
}

CBkgndRadioButton::CBkgndRadioButton(QWidget* parent) : CBkgndRadioButton(QString(), parent) {}
CBkgndRadioButton::CBkgndRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
  MakeTransparent(this);
}

void CBkgndRadioButton::SetAutomatic(bool automatic) {
  automatic_ = automatic;
  setAutoExclusive(automatic);
}

void CBkgndRadioButton::nextCheckState() {
  if (automatic_) QRadioButton::nextCheckState();
}

CBkgndGroupBox::CBkgndGroupBox(QWidget* parent) : CBkgndGroupBox(QString(), parent) {}
CBkgndGroupBox::CBkgndGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
  MakeTransparent(this);
}

CBkgndStatic::CBkgndStatic(QWidget* parent) : CBkgndStatic(QString(), parent) {}
CBkgndStatic::CBkgndStatic(const QString& text, QWidget* parent) : QLabel(text, parent) {
  MakeTransparent(this);
}

void CBkgndStatic::SetWindowText(const QString& text) {
  setText(text);
  // The old text's area belongs to the parent's background.
  if (parentWidget() != nullptr) parentWidget()->update(geometry());
  update();
}
