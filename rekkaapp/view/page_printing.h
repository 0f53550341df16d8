// Printing the page shown, fitted to the paper: the page is laid out at the
// printable width of the paper, where its lines and the letter bar wrap as
// in a narrow window; what is wider still (a picture, a table of an old
// template) makes the whole page print smaller rather than be cut off.
#pragma once

#include <memory>

class QPrinter;
class QTextDocument;

namespace rekkaapp {

// The copy of `shown` that is printed, paginated into pages of the shape of
// the printer's printable area and no narrower than its widest line. The
// copy is a child of `shown` (it reads its pictures through it); the caller
// owns it.
std::unique_ptr<QTextDocument> PrintableCopy(QTextDocument* shown, const QPrinter& printer);

// Prints that copy: every page the printer's settings ask for.
void PrintPage(QTextDocument* shown, QPrinter* printer);

}  // namespace rekkaapp
