#include "tunebay/lookup/connection_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "tunebay/lookup/match_chooser_dlg.h"
#include "tunebay/lookup/window_layout.h"
#include "tunelib/kit/controls/anim_static.h"
#include "tunelib/kit/pictures/picture_library.h"

namespace tunebay {
namespace {

constexpr int kStripFrames = 16;

}  // namespace

CConnectionDlg::CConnectionDlg(AcquisitionRunner* runner, const QString& caption, QWidget* parent)
    : CBkgndDialog(parent), runner_(runner) {
  // Neither Size nor Maximize: the window has one size.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  if (!caption.isEmpty()) setWindowTitle(caption);
  BuildControls();
  ShowAnimation();
  if (runner_) {
    status_->setText(runner_->status());
    connect(runner_, &AcquisitionRunner::statusChanged, status_, [this](const QString& text) {
      status_->setText(text);
      status_->repaint();
    });
    connect(runner_, &AcquisitionRunner::finished, this, &CConnectionDlg::RunFinished);
  }
}

CConnectionDlg::~CConnectionDlg() = default;

void CConnectionDlg::BuildControls() {
  animation_ = new CAnimStatic(this);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("status"));
  status_->setMinimumSize(220, 44);
  status_->setWordWrap(true);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  cancel_ = new QPushButton(tr("Cancel"), this);
  connect(cancel_, &QPushButton::clicked, this, &CConnectionDlg::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(animation_, 0, Qt::AlignVCenter);
  row->addSpacing(8);
  row->addWidget(status_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  auto* column = new QVBoxLayout(this);
  column->addLayout(row);
  column->addLayout(buttons);
  column->setSizeConstraint(QLayout::SetFixedSize);
}

void CConnectionDlg::ShowAnimation() {
  // A vertical strip of 16 frames; without the picture library, no animation.
  CPictureLibrary library;
  const QImage strip = library.DecodeResource(CPictureLibrary::kConnecting);
  const int frame_height = strip.height() / kStripFrames;
  if (strip.isNull() || frame_height <= 0 ||
      !animation_->SetBitmap(strip, strip.width(), frame_height, kStripFrames)) {
    animation_->hide();
    return;
  }
  animation_->setFixedSize(strip.width() + 14, frame_height + 9);
}

QString CConnectionDlg::statusText() const { return status_->text(); }

HRESULT CConnectionDlg::RunModal() {
  if (!runner_) return E_ABORT;
  modal_ = true;
  runner_->Start();
  if (!finished_) exec();
  modal_ = false;
  return runner_ ? runner_->result() : E_ABORT;
}

void CConnectionDlg::CreateModeless() {
  modal_ = false;
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  const ConnectionWindowLayout layout = LoadConnectionWindowLayout();
  if (layout.position) move(*layout.position);
  if (layout.minimized) {
    showMinimized();
  } else {
    show();
  }
}

void CConnectionDlg::reject() {
  if (finished_) return;
  finished_ = true;
  // The run reports E_ABORT from the event loop; its worker is cut loose.
  if (runner_) runner_->Cancel();
  if (modal_) {
    QDialog::reject();
    return;
  }
  SaveWindowState();
  hide();
}

void CConnectionDlg::RunFinished() {
  if (finished_) return;
  finished_ = true;
  if (modal_) {
    accept();
    return;
  }
  SaveWindowState();
  hide();
}

void CConnectionDlg::SaveWindowState() {
  if (modal_ || !isVisible()) return;
  SaveConnectionWindowLayout(isMinimized(), pos());
}

QObject* ConnectionDlgPresenter::ShowModeless(AcquisitionRunner* runner, const QString& caption) {
  auto* dialog = new CConnectionDlg(runner, caption);
  dialog->CreateModeless();
  return dialog;
}

HRESULT ConnectionDlgPresenter::RunModal(AcquisitionRunner* runner, const QString& caption) {
  CConnectionDlg dialog(runner, caption);
  return dialog.RunModal();
}

int ConnectionDlgPresenter::ChooseMatch(const std::vector<vantrel::cddb::MatchSummary>& offered) {
  return CMatchChooserDlg::Choose(offered);
}

}  // namespace tunebay
