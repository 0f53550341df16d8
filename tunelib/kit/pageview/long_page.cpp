#include "tunelib/kit/pageview/long_page.h"

#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>

namespace {

// Pages longer than this are shown in two steps.
constexpr qsizetype kPreviewBytes = 64 * 1024;
// The beginning read in one go before the batches: the less, the fewer
// scraps. The table must have started by then, else the preview's length.
constexpr qsizetype kFirstPartBytes = 16 * 1024;
// Rows read in one batch: the reader's scraps of so many rows are small, and
// the batches reuse them.
constexpr int kRowsPerBatch = 300;

// After the last table row that ends within the first `bytes`; -1 when the
// page is short or has none there.
qsizetype CutAfterRow(const QByteArray& page, qsizetype bytes) {
  if (page.size() <= kPreviewBytes) return -1;
  qsizetype row_end = page.lastIndexOf("</tr>", bytes);
  return row_end < 0 ? -1 : row_end + 5;
}

// A long page as its beginning (through `cut`), the rows of the table the
// beginning ends in, and what follows the table (from `close`).
struct LongTable {
  qsizetype cut = -1;
  qsizetype open_end = -1;  // after the table's start tag
  qsizetype close = -1;     // at the table's end tag
  QList<QByteArrayView> rows;
};

bool IsRowStart(const QByteArray& lower, qsizetype at) {
  if (at + 3 >= lower.size()) return false;
  const char next = lower[at + 3];
  return next == '>' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

// Only end tags of the body and the page, and white space.
bool IsPlainEnd(QByteArray tail) {
  tail.replace("</body>", "").replace("</html>", "");
  return tail.trimmed().isEmpty();
}

// The rest of the rows one after the other, nothing but space before the
// first, none spanning rows or columns, no table inside them.
bool SplitRows(const QByteArray& page, const QByteArray& lower, LongTable* table) {
  const QByteArrayView rest(lower.constData() + table->cut, table->close - table->cut);
  if (rest.contains("<table") || rest.contains("rowspan") || rest.contains("colspan")) return false;
  qsizetype at = lower.indexOf("<tr", table->cut);
  while (at >= 0 && at < table->close && !IsRowStart(lower, at)) at = lower.indexOf("<tr", at + 3);
  if (at < 0 || at >= table->close) return false;
  if (!page.mid(table->cut, at - table->cut).trimmed().isEmpty()) return false;
  while (at < table->close) {
    qsizetype next = lower.indexOf("<tr", at + 3);
    while (next >= 0 && next < table->close && !IsRowStart(lower, next)) {
      next = lower.indexOf("<tr", next + 3);
    }
    if (next < 0 || next > table->close) next = table->close;
    table->rows.append(QByteArrayView(page.constData() + at, next - at));
    at = next;
  }
  return true;
}

bool FindLongTable(const QByteArray& page, qsizetype first_part, LongTable* table) {
  table->cut = CutAfterRow(page, first_part);
  if (table->cut < 0) return false;
  const QByteArray lower = page.toLower();
  const qsizetype open = lower.lastIndexOf("<table", table->cut);
  if (open < 0) return false;
  table->open_end = lower.indexOf('>', open) + 1;
  // The beginning ends inside that table, not in one that ended before.
  const qsizetype first_close = lower.indexOf("</table", open);
  if (table->open_end <= 0 || first_close < table->cut) return false;
  table->close = first_close;
  const qsizetype close_end = lower.indexOf('>', table->close);
  if (close_end < 0 || !IsPlainEnd(lower.mid(close_end + 1))) return false;
  return SplitRows(page, lower, table);
}

// The last table of a document, by place.
QTextTable* LastTable(QTextFrame* frame) {
  QTextTable* last = nullptr;
  for (QTextFrame* child : frame->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(child)) last = table;
    if (QTextTable* inner = LastTable(child)) last = inner;
  }
  return last;
}

// Cells whose text and formats copy as they are: no pictures, lists or
// other objects.
bool CopiesPlainly(const QTextTableCell& cell) {
  for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
    const QTextBlock block = it.currentBlock();
    if (!block.isValid() || block.textList() || block.blockFormat().objectIndex() != -1) return false;
    for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f) {
      const QTextCharFormat format = f.fragment().charFormat();
      if (format.isImageFormat() || format.objectIndex() != -1 ||
          f.fragment().text().contains(QChar::ObjectReplacementCharacter)) {
        return false;
      }
    }
  }
  return true;
}

void CopyCell(const QTextTableCell& from, QTextCursor to) {
  bool first = true;
  for (QTextFrame::iterator it = from.begin(); !it.atEnd(); ++it) {
    const QTextBlock block = it.currentBlock();
    if (first) {
      // A new row's cells start out as the last row's: most need no change.
      if (to.blockFormat() != block.blockFormat()) to.setBlockFormat(block.blockFormat());
      if (to.blockCharFormat() != block.charFormat()) to.setBlockCharFormat(block.charFormat());
      first = false;
    } else {
      to.insertBlock(block.blockFormat(), block.charFormat());
    }
    for (QTextBlock::iterator f = block.begin(); !f.atEnd(); ++f) {
      to.insertText(f.fragment().text(), f.fragment().charFormat());
    }
  }
}

// Reads rows [first, first + count) as a page that begins as the whole page
// does and adds their cells to `into`. False when they do not come out as
// so many rows of as many columns that copy plainly.
bool AppendBatch(const QByteArray& page, const LongTable& long_table, int first, int count,
                 QTextDocument* doc, QTextTable* into) {
  QByteArray part = page.left(long_table.open_end);
  for (int i = first; i < first + count; ++i) part += long_table.rows[i].toByteArray();
  part += "</table></body></html>";
  QTextDocument batch;
  batch.setUndoRedoEnabled(false);
  batch.setDefaultFont(doc->defaultFont());
  batch.setDefaultStyleSheet(doc->defaultStyleSheet());
  batch.setHtml(QString::fromUtf8(part));
  QTextTable* from = LastTable(batch.rootFrame());
  if (!from || from->rows() != count || from->columns() != into->columns()) return false;
  const int columns = from->columns();
  for (int r = 0; r < count; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (!CopiesPlainly(from->cellAt(r, c))) return false;
    }
  }
  const int base = into->rows();
  into->appendRows(count);
  QList<QTextTableCell> cells;
  cells.reserve(count * columns);
  for (int r = 0; r < count; ++r) {
    for (int c = 0; c < columns; ++c) {
      QTextTableCell cell = into->cellAt(base + r, c);
      const QTextCharFormat format = from->cellAt(r, c).format();
      if (cell.format() != format) cell.setFormat(format);
      cells.append(cell);
    }
  }
  // From the last cell back, so that the places of those before stay put.
  for (qsizetype k = cells.size() - 1; k >= 0; --k) {
    const int r = static_cast<int>(k / columns);
    const int c = static_cast<int>(k % columns);
    CopyCell(from->cellAt(r, c), cells[k].firstCursorPosition());
  }
  return true;
}

// The page as its beginning and the rest of the rows in batches; false
// (with the editor holding some of the page) when a batch did not fit.
bool SetInBatches(QTextEdit* edit, const QByteArray& page, const LongTable& long_table) {
  edit->setHtml(QString::fromUtf8(page.left(long_table.cut) + page.mid(long_table.close)));
  QTextDocument* doc = edit->document();
  QTextTable* table = LastTable(doc->rootFrame());
  if (!table) return false;
  // One change for the layout, not one per cell.
  QTextCursor change(doc);
  change.beginEditBlock();
  bool fitted = true;
  const int rows = static_cast<int>(long_table.rows.size());
  for (int first = 0; fitted && first < rows; first += kRowsPerBatch) {
    fitted = AppendBatch(page, long_table, first, std::min(kRowsPerBatch, rows - first), doc, table);
  }
  change.endEditBlock();
  return fitted;
}

}  // namespace

QByteArray LongPagePreview(const QByteArray& page) {
  const qsizetype cut = CutAfterRow(page, kPreviewBytes);
  if (cut < 0) return {};
  return page.left(cut) + "</table><p><i>Loading the rest of the page...</i></p></body></html>";
}

void SetPageHtml(QTextEdit* edit, const QByteArray& page) {
  for (qsizetype first_part : {kFirstPartBytes, kPreviewBytes}) {
    LongTable long_table;
    if (FindLongTable(page, first_part, &long_table)) {
      if (SetInBatches(edit, page, long_table)) return;
      break;
    }
  }
  edit->setHtml(QString::fromUtf8(page));
}
