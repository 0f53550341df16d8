#include "tunebay/firststart/email_check.h"

namespace tunebay {

EmailForm CheckEmailAddress(const QString& address) {
  for (QChar c : address) {
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      return EmailForm::kUnusable;
    }
  }
  const qsizetype at = address.indexOf(u'@');
  if (at <= 0 || at != address.lastIndexOf(u'@')) return EmailForm::kImplausible;
  for (QChar c : address) {
    if (c.isSpace()) return EmailForm::kImplausible;
  }
  const QString domain = address.mid(at + 1);
  const qsizetype dot = domain.lastIndexOf(u'.');
  if (dot <= 0 || dot == domain.size() - 1 || domain.startsWith(u'.') || domain.contains(QStringLiteral(".."))) {
    return EmailForm::kImplausible;
  }
  return EmailForm::kPlausible;
}

}  // namespace tunebay
