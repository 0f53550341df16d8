#include "tunelib/kit/skin/caption_hook.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>

#include "tunelib/kit/skin/bkgnd_dialog.h"
#include "tunelib/kit/skin/bkgnd_property_sheet.h"
#include "tunelib/kit/skin/button_icons.h"
#include "tunelib/kit/skin/skin_bitmap.h"

namespace {

// The band itself: a child along the top of the dialog that lets the mouse
// through and follows the dialog's width and activation.
class CaptionBand : public QWidget {
 public:
  explicit CaptionBand(QWidget* dialog) : QWidget(dialog) {
    setObjectName(QStringLiteral("CaptionBand"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    dialog->installEventFilter(this);
    Follow();
    show();
    raise();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget()) {
      if (event->type() == QEvent::Resize) Follow();
      if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) update();
    }
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    PaintCaptionBand(painter, rect(), window()->isActiveWindow());
  }

 private:
  void Follow() { setGeometry(0, 0, parentWidget()->width(), kCaptionBand); }
};

class DialogHook : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog != nullptr && dialog->isWindow()) UseThemeButtonIcons(dialog);
      if (dialog != nullptr && dialog->isWindow() && !qobject_cast<CBkgndDialog*>(dialog) &&
          !qobject_cast<CBkgndPropertySheet*>(dialog) &&
          dialog->findChild<QWidget*>(QStringLiteral("CaptionBand"), Qt::FindDirectChildrenOnly) == nullptr) {
        new CaptionBand(dialog);
      }
    }
    return false;
  }
};

QPointer<DialogHook>& Hook() {
  static QPointer<DialogHook> hook;
  return hook;
}

}  // namespace

void InstallDialogHook(bool install) {
  if (install && Hook().isNull() && qApp != nullptr) {
    Hook() = new DialogHook;
    Hook()->setParent(qApp);
    qApp->installEventFilter(Hook());
  } else if (!install && !Hook().isNull()) {
    delete Hook().data();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (QWidget* band = window->findChild<QWidget*>(QStringLiteral("CaptionBand"), Qt::FindDirectChildrenOnly)) {
        delete band;
      }
    }
  }
}

bool IsDialogHookInstalled() { return !Hook().isNull(); }
