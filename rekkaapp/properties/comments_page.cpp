#include "rekkaapp/properties/comments_page.h"

#include <QEvent>
#include <QTextCursor>

#include "ui_comments_page.h"

namespace rekkaapp {

CCommentsPage::CCommentsPage(const SheetContext* context, QWidget* parent)
    : CRecordPage("Comments", context, parent), ui_(std::make_unique<Ui::CommentsPage>()) {
  ui_->setupUi(this);
  ui_->comment->installEventFilter(this);
}

CCommentsPage::~CCommentsPage() = default;

std::string CCommentsPage::Field() const {
  return context().track_mode() ? TrackName("UserComment") : std::string("UserComment");
}

// Gaining the focus puts the caret at the start, nothing selected.
bool CCommentsPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->comment && event->type() == QEvent::FocusIn) {
    QTextCursor cursor = ui_->comment->textCursor();
    cursor.movePosition(QTextCursor::Start);
    ui_->comment->setTextCursor(cursor);
  }
  return CRecordPage::eventFilter(watched, event);
}

void CCommentsPage::Load() { ui_->comment->setPlainText(Text(Field())); }

void CCommentsPage::Store() { PutText(Field(), ui_->comment->toPlainText()); }

}  // namespace rekkaapp
