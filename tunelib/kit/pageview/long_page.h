// Pages too long to lay out at once: the letter pages of a large catalogue
// are one table of thousands of rows. Their beginning, cut after a table row,
// is shown first (LongPagePreview), the whole page right after
// (SetPageHtml).
//
// Read by the text document's HTML reader in one go, such a page leaves the
// reader's scraps of every row between the pieces the document keeps: twenty
// megabytes taken for eight. SetPageHtml reads the page without the rest of
// the rows, then those rows a few hundred at a time, each batch as a small
// page of its own that begins as the whole page does, and copies their cells
// into the table. Pages of another shape (tables inside the rest of the rows,
// cells spanning rows or columns, pictures or lists in their cells, content
// after the table) are read in one go; either way the document is the same.
#pragma once

#include <QByteArray>

class QTextEdit;

// The beginning of a long page with a note that the rest follows; empty when
// the page is short or has no table row near its beginning.
QByteArray LongPagePreview(const QByteArray& page);

// Shows the page (UTF-8 HTML) in the editor, as QTextEdit::setHtml would.
void SetPageHtml(QTextEdit* edit, const QByteArray& page);
