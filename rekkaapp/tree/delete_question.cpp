/*
 * Asks for a Yes before a disc is deleted and lets the user silence the question for later calls
 * through a stored setting.
 */
#include "rekkaapp/tree/delete_question.h"

#include <QCheckBox>
#include <QMessageBox>

#include "rekkaapp/app/browser_settings.h"

namespace rekkaapp {

bool ConfirmDiscDelete(QWidget* parent, const QString& disc_text) {
  if (GetProfileInt("Settings", "ConfirmDelete", 1) == 0) return true;
  QMessageBox box(QMessageBox::Question, QStringLiteral("Delete Disc"),
                  QStringLiteral("Delete \"%1\" from the catalogue?").arg(disc_text),
                  QMessageBox::Yes | QMessageBox::No, parent);
  box.setObjectName(QStringLiteral("DeleteQuestion"));
  box.setInformativeText(QStringLiteral("Edit > Undo (Ctrl+Z) puts it back while the browser runs."));
  box.setDefaultButton(QMessageBox::No);
  auto* never = new QCheckBox(QStringLiteral("&Do not ask again"), &box);
  box.setCheckBox(never);
  if (box.exec() != QMessageBox::Yes) return false;
  // Reached only after Yes: ticking the box and answering No stores nothing, so a refusal cannot
  // turn into silent consent to later deletions.
  if (never->isChecked()) WriteProfileInt("Settings", "ConfirmDelete", 0);
  return true;
}

}  // namespace rekkaapp
