// Long pages made whole in batches come out as the same document as the
// whole page read in one go, whatever their shape; pages of shapes the
// batches do not take are read in one go.
#include <gtest/gtest.h>

#include <QTextEdit>

#include "tunelib/kit/pageview/long_page.h"

namespace {

// A letter page as the templates make it: styles, bars above, a header row
// and `rows` rows, each made by `row`.
QByteArray LetterPage(int rows, const std::function<QByteArray(int)>& row,
                      const QByteArray& after_table = "\n</body>\n</html>\n") {
  QByteArray page =
      "<!DOCTYPE html>\n<html>\n<head>\n<title>Discs by artist</title>\n"
      "<style type=\"text/css\">\n"
      "body { font-family: Verdana, sans-serif; color: #1f2933; margin: 0; }\n"
      "a { color: #1d4f91; text-decoration: none; }\n"
      ".discs th { background-color: #d5dee9; text-align: left; }\n"
      ".discs td { border-bottom: 1px solid #e1e6ec; }\n</style>\n</head>\n<body>\n"
      "<table class=\"top\" width=\"100%\" cellpadding=\"8\"><tr><td><a href=\"rekka:/c.rkc\">"
      "<font size=\"+2\"><b>Disc catalogue</b></font></a></td></tr></table>\n"
      "<table class=\"discs\" width=\"100%\" cellspacing=\"0\" cellpadding=\"5\">\n"
      "<tr><th align=\"left\">Artist</th><th align=\"left\">Title</th></tr>\n";
  // One row per line, after a header row of two columns; the rows the tests vary are measured
  // against that shape.
  for (int i = 0; i < rows; ++i) page += row(i) + "\n";
  return page + "</table>" + after_table;
}

// Seven rows in a run share an artist, and the entities show whether text is decoded alike in both
// readings. Row 17 reads "Artist 2 & Co" and "Title <17>" and links to disc=11, the number in
// hexadecimal.
QByteArray PlainRow(int i) {
  return "<tr><td valign=\"top\">Artist " + QByteArray::number(i / 7) +
         " &amp; Co</td><td valign=\"top\"><a href=\"rekka:/c.rkc?disc=" +
         QByteArray::number(i, 16) + "\">Title &lt;" + QByteArray::number(i) + "&gt;</a></td></tr>";
}

// Rows that vary: bold and italic words, a line break, a cell of its own
// alignment and colour, capital tags.
QByteArray MixedRow(int i) {
  // Remainders 1 to 3 give the odd shapes, while 0 and 4 fall to the plain row, so neighbouring
  // rows keep changing form within a batch.
  switch (i % 5) {
    case 1:
      return "<tr><td>Artist <b>bold</b> <i>" + QByteArray::number(i) + "</i></td><td><a href=\"x" +
             QByteArray::number(i) + "\">Two<br>lines</a></td></tr>";
    case 2:
      return "<TR><TD ALIGN=\"right\" BGCOLOR=\"#f5f7fa\">Right " + QByteArray::number(i) +
             "</TD><TD>plain</TD></TR>";
    case 3:
      // Line breaks between the tags, two paragraphs in one cell and an empty cell: white space
      // and empty blocks are easily lost when rows are put in separately.
      return "<tr>\n  <td><p>First</p><p>second paragraph</p></td>\n  <td></td>\n</tr>";
    default:
      return PlainRow(i);
  }
}

// The reference result: Qt's own reading of the full page, written back as HTML so that two
// documents can be compared as text.
QString AsOneReading(const QByteArray& page) {
  QTextEdit edit;
  edit.setHtml(QString::fromUtf8(page));
  return edit.document()->toHtml();
}

QString InBatches(const QByteArray& page) {
  QTextEdit edit;
  // Gives the editor an earlier page, so that anything SetPageHtml failed to clear would show up
  // in the comparison.
  edit.setHtml("<p>the page before</p>");
  SetPageHtml(&edit, page);
  return edit.document()->toHtml();
}

TEST(LongPageTest, EveryShapeComesOutAsTheWholePageReadInOneGo) {
  struct Case {
    const char* name;
    QByteArray page;
  };
  // The odd rows sit at 1000 or later, so many ordinary rows come before them and a check of the
  // beginning alone would not notice them. The one-row case has 1200 + 900 + 1 = 2101 rows, one
  // more than three groups of 300 after the first 1200.
  const Case cases[] = {
      {"letter page", LetterPage(3000, PlainRow)},
      {"rows of mixed markup", LetterPage(2500, MixedRow)},
      {"a last batch of one row", LetterPage(1200 + 300 * 3 + 1, PlainRow)},
      {"short page", LetterPage(20, PlainRow)},
      {"rows holding tables",
       LetterPage(2000, [](int i) {
         return i == 1500 ? QByteArray("<tr><td><table><tr><td>inner</td></tr></table></td><td>x</td></tr>")
                          : PlainRow(i);
       })},
      {"a cell spanning rows",
       LetterPage(2000, [](int i) {
         // The cell reaches into the row below, so the two rows cannot be built independently of
         // each other.
         return i == 1700 ? QByteArray("<tr><td rowspan=\"2\">two rows</td><td>x</td></tr>") : PlainRow(i);
       })},
      {"a row of more columns",
       LetterPage(2000, [](int i) {
         // Three cells under a two-column header widen the table, which also affects the rows
         // already made.
         return i == 1800 ? QByteArray("<tr><td>a</td><td>b</td><td>c</td></tr>") : PlainRow(i);
       })},
      {"a picture in a cell",
       LetterPage(2000, [](int i) {
         return i == 1900 ? QByteArray("<tr><td><img src=\"file:/nowhere/cover.jpg\" width=\"20\"></td><td>x</td></tr>")
                          : PlainRow(i);
       })},
      {"a list in a cell",
       LetterPage(2000, [](int i) {
         return i == 1000 ? QByteArray("<tr><td><ul><li>one</li><li>two</li></ul></td><td>x</td></tr>")
                          : PlainRow(i);
       })},
      {"content after the table", LetterPage(2000, PlainRow, "<p>Footer</p></body></html>")},
      {"a page that never closes its table", LetterPage(2000, PlainRow).replace("</table>", "")},
  };
  for (const Case& c : cases) {
    // The compared strings are huge, so a failure needs the name of its shape.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InBatches(c.page), AsOneReading(c.page));
  }
}

TEST(LongPageTest, PreviewEndsAfterARowNearTheBeginning) {
  const QByteArray page = LetterPage(3000, PlainRow);
  const QByteArray preview = LongPagePreview(page);
  ASSERT_FALSE(preview.isEmpty());
  // The marker begins with the end of a row, so the cut never falls inside one, and it comes
  // within the first 65536 bytes.
  EXPECT_LE(preview.indexOf("</tr></table><p><i>Loading the rest"), 64 * 1024);
  // Up to the cut the preview is the page's own text, byte for byte; the closing tags and the
  // loading note are added after it.
  EXPECT_TRUE(preview.startsWith(page.left(preview.indexOf("</table><p><i>Loading"))));
  EXPECT_TRUE(preview.endsWith("</body></html>"));
  // An empty preview means the page is to be shown in one step.
  EXPECT_TRUE(LongPagePreview(LetterPage(20, PlainRow)).isEmpty());
  // Long, but no row near the beginning: shown in one step.
  EXPECT_TRUE(LongPagePreview("<html><body><p>" + QByteArray(100000, 'x') + "</p></body></html>").isEmpty());
}

}  // namespace
