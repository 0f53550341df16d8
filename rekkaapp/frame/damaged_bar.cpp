/*
 * Shows a warning strip while the document is open read-only and runs the saving of a repaired
 * copy. Update reads the document's state and tells the frame to lay out again, since the bar does
 * not place itself. The button's path goes from ChooseName through SaveRepairedCopy to
 * SaveRepairedCopyTo, which can also be called directly with a path and so makes the check against
 * the damaged file itself.
 */
#include "rekkaapp/frame/damaged_bar.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QStyle>

#include "rekkaapp/app/user_message.h"
#include "rekkaapp/document/browser_doc.h"

namespace rekkaapp {

namespace {

// Canonical paths see through links but are empty for a file that does not exist, so two missing
// files must not count as equal by them. The absolute paths cover that case.
bool SameFile(const QString& a, const QString& b) {
  const QFileInfo fa(a), fb(b);
  const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
  return (!ca.isEmpty() && ca == cb) || fa.absoluteFilePath() == fb.absoluteFilePath();
}

}  // namespace

CDamagedBar::CDamagedBar(CBrowserDoc* doc, QWidget* parent) : QWidget(parent), doc_(doc) {
  setObjectName("damagedBar");
  setAutoFillBackground(true);
  // Background and text colour are set together, so the text stays readable on the light yellow
  // under a dark theme.
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(0xff, 0xf0, 0xc0));
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  // The text has the bar's whole width and the button a line of its own,
  // so that a narrow window (beside the content tree, at scale 2) still
  // shows the page below.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 4, 8, 4);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  save_ = new QPushButton(QStringLiteral("Save Repaired Copy..."), this);
  save_->setObjectName("saveRepairedCopy");
  grid->addWidget(icon, 0, 0, Qt::AlignTop);
  grid->addWidget(label_, 0, 1);
  grid->addWidget(save_, 1, 1, Qt::AlignRight);
  grid->setColumnStretch(1, 1);
  connect(save_, &QPushButton::clicked, this, &CDamagedBar::SaveRepairedCopy);
  hide();
}

void CDamagedBar::Update() {
  // The open test comes first, so a closed document hides the bar.
  const bool shown = doc_->is_open() && doc_->read_only();
  if (shown) {
    label_->setText(ReadOnlyText(doc_->damage()));
    label_->setToolTip(doc_->damage().damage);
  }
  setVisible(shown);
  // Sent when hiding too, so that the frame gives the space back to the page.
  emit heightChanged();
}

QString CDamagedBar::ChooseName() {
  if (choose_) return choose_();
  const QFileInfo damaged(QString::fromStdString(doc_->path()));
  // For /music/main.rkc this suggests "/music/main (repaired).rkc", beside the damaged file.
  const QString suggested = damaged.absolutePath() + "/" + damaged.completeBaseName() + " (repaired).rkc";
  return QFileDialog::getSaveFileName(window(), QStringLiteral("Save Repaired Copy"), suggested,
                                      QStringLiteral("Rekka Files (*.rkc)"));
}

void CDamagedBar::SaveRepairedCopy() {
  QString path = ChooseName();
  if (path.isEmpty()) return;
  // Added before the comparison with the damaged file, so that the name compared is the name
  // written.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".rkc");
  SaveRepairedCopyTo(path);
}

bool CDamagedBar::SaveRepairedCopyTo(const QString& path) {
  if (SameFile(path, QString::fromStdString(doc_->path()))) {
    ShowMessage("The repaired copy needs a name of its own: the damaged catalogue is never written to.",
                MessageKind::kWarning);
    return false;
  }
  // A range of 0 to 0 shows a busy bar until the first progress call brings a total.
  QProgressDialog progress(QStringLiteral("Saving the discs that can be read..."), QStringLiteral("Cancel"), 0, 0,
                           window());
  progress.setWindowTitle(QStringLiteral("Save Repaired Copy"));
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  DamageSummary summary;
  const HRESULT hr = doc_->SaveRepairedCopy(
      path.toStdString(),
      [&progress](uint32_t done, uint32_t total) {
        // The maximum is set before the value, so the value is within range. For a modal dialog
        // setValue also handles pending events, which is how a click on Cancel is noticed by the
        // line after it.
        progress.setMaximum(static_cast<int>(total));
        progress.setValue(static_cast<int>(done));
        return !progress.wasCanceled();
      },
      &summary);
  // Closes the progress window and restores the cursor before a message is shown.
  progress.reset();
  QApplication::restoreOverrideCursor();
  // The user stopped it, so no message is needed.
  if (hr == E_ABORT) return false;
  if (FAILED(hr)) {
    ShowMessage(QStringLiteral("The repaired copy could not be written to %1 (error 0x%2).")
                    .arg(path)
                    .arg(static_cast<unsigned>(hr), 8, 16, QLatin1Char('0'))
                    .toStdString(),
                MessageKind::kError);
    return false;
  }
  ShowMessage(RepairedCopyText(path, summary).toStdString());
  return true;
}

}  // namespace rekkaapp
