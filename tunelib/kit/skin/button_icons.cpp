#include "tunelib/kit/skin/button_icons.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QIcon>
#include <QWidget>

namespace {

// The standard names the style itself looks for first.
const char* ThemeName(QDialogButtonBox::StandardButton button) {
  switch (button) {
    case QDialogButtonBox::Ok:
    case QDialogButtonBox::Yes:
    case QDialogButtonBox::YesToAll: return "dialog-ok";
    case QDialogButtonBox::Cancel:
    case QDialogButtonBox::No:
    case QDialogButtonBox::NoToAll:
    case QDialogButtonBox::Abort: return "dialog-cancel";
    case QDialogButtonBox::Apply: return "dialog-ok-apply";
    case QDialogButtonBox::Close: return "dialog-close";
    case QDialogButtonBox::Help: return "help-contents";
    case QDialogButtonBox::Open: return "document-open";
    case QDialogButtonBox::Save:
    case QDialogButtonBox::SaveAll: return "document-save";
    case QDialogButtonBox::Discard: return "edit-delete";
    case QDialogButtonBox::Reset:
    case QDialogButtonBox::RestoreDefaults: return "edit-clear";
    case QDialogButtonBox::Retry: return "view-refresh";
    default: return nullptr;
  }
}

}  // namespace

void UseThemeButtonIcons(QWidget* window) {
  for (QDialogButtonBox* box : window->findChildren<QDialogButtonBox*>()) {
    for (QAbstractButton* button : box->buttons()) {
      if (button->icon().isNull()) continue;
      const char* name = ThemeName(box->standardButton(button));
      if (name == nullptr) continue;
      const QString theme_name = QString::fromLatin1(name);
      button->setIcon(QIcon::hasThemeIcon(theme_name) ? QIcon::fromTheme(theme_name) : QIcon());
    }
  }
}
