// The question asked before a disc is deleted from the content tree, with
// "Do not ask again" kept per user (Settings\ConfirmDelete, 1 = ask).
#pragma once

#include <QString>

class QWidget;

namespace rekkaapp {

// True when the disc may go: the user said yes, or asked not to be asked.
// disc_text is the tree's "artist : title".
bool ConfirmDiscDelete(QWidget* parent, const QString& disc_text);

}  // namespace rekkaapp
