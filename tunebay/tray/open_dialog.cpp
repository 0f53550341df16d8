#include "tunebay/tray/open_dialog.h"

#include <QApplication>
#include <QWidget>

namespace tunebay::tray {

namespace {

void BringToFront(QWidget* window) {
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

bool DialogOpen(const CPlayerWnd& engine) {
  return engine.dialogOpen() || QApplication::activeModalWidget() != nullptr;
}

void RaiseOpenDialog(const CPlayerWnd& engine) {
  auto* open = qobject_cast<QWidget*>(engine.openDialog());
  if (open) BringToFront(open->window());
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != open) BringToFront(modal);
}

}  // namespace tunebay::tray
