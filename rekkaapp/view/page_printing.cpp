#include "rekkaapp/view/page_printing.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>
#include <algorithm>

namespace rekkaapp {

namespace {

// The units the copy is laid out in: those of the screen, as on the view,
// so that text prints at the size it has there.
qreal ScreenDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchX() : 96.0;
}

}  // namespace

std::unique_ptr<QTextDocument> PrintableCopy(QTextDocument* shown, const QPrinter& printer) {
  std::unique_ptr<QTextDocument> copy(shown->clone(shown));
  copy->setDefaultTextOption(shown->defaultTextOption());
  copy->setDefaultFont(shown->defaultFont());
  copy->setDocumentMargin(shown->documentMargin());
  const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
  if (area.width() <= 0 || area.height() <= 0) return copy;
  // The printer's pages in screen units; their height keeps their shape,
  // so that the page is scaled alike across and down.
  const qreal shape = area.height() / area.width();
  const qreal width = area.width() * ScreenDpi() / printer.resolution();
  copy->setPageSize(QSizeF(width, width * shape));
  const qreal widest = copy->idealWidth();
  if (widest > width) copy->setPageSize(QSizeF(widest, widest * shape));
  return copy;
}

void PrintPage(QTextDocument* shown, QPrinter* printer) {
  // The copy is paginated, so printing draws it page by page scaled to the
  // paper and keeps the printer's page range, copies and order.
  PrintableCopy(shown, *printer)->print(printer);
}

}  // namespace rekkaapp
