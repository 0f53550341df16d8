#include "tunebay/lookup/connection_dlg.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "tunebay/lookup/match_chooser_dlg.h"
#include "tunebay/lookup/window_layout.h"
#include "tunelib/kit/controls/anim_static.h"
#include "tunelib/kit/pictures/picture_library.h"

namespace tunebay {
namespace {

constexpr int kStripFrames = 16;

// Below the run's window (above it where the screen ends), so that its
// Cancel stays in view.
void PlaceBeside(QWidget* dialog, const QWidget* window) {
  const QRect frame = window->frameGeometry();
  constexpr int kGap = 8;
  // On a small screen the list gives up height first (room left for a title bar).
  const QRect area = window->screen()->availableGeometry();
  const int room = std::max(area.bottom() - frame.bottom(), frame.top() - area.top()) - kGap -
                   (frame.height() - window->height());
  if (room < dialog->height() && room >= dialog->minimumSizeHint().height()) {
    dialog->resize(dialog->width(), room);
  }
  const QSize size = dialog->size();
  const QRect below = OnAvailableScreen(QRect(QPoint(frame.left(), frame.bottom() + 1 + kGap), size));
  if (!below.intersects(frame)) {
    dialog->move(below.topLeft());
    return;
  }
  const QRect above = OnAvailableScreen(QRect(QPoint(frame.left(), frame.top() - kGap - size.height()), size));
  dialog->move(above.intersects(frame) ? below.topLeft() : above.topLeft());
}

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
  if (layout.position) {
    // The client area, as stored (a window placed by its frame creeps by the
    // frame's size each time it is shown). The frame comes only after
    // showing: room is kept for a usual one.
    adjustSize();
    const QMargins usual_frame(8, 32, 8, 8);
    const QRect framed = QRect(*layout.position, size()).marginsAdded(usual_frame);
    setGeometry(OnAvailableScreen(framed).marginsRemoved(usual_frame));
  }
  if (layout.minimized) {
    showMinimized();
    return;
  }
  show();
  // The frame is known once shown: its title bar belongs on the screen too.
  if (layout.position) {
    const QRect frame = frameGeometry();
    const QRect placed = OnAvailableScreen(frame);
    if (placed != frame) setGeometry(geometry().translated(placed.topLeft() - frame.topLeft()));
  }
}

void CConnectionDlg::reject() {
  if (finished_) return;
  finished_ = true;
  // The run reports E_ABORT from the event loop; its worker is cut loose.
  if (runner_) runner_->Cancel();
  emit runEnded();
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
  emit runEnded();
  if (modal_) {
    accept();
    return;
  }
  SaveWindowState();
  hide();
}

void CConnectionDlg::SaveWindowState() {
  if (modal_ || !isVisible()) return;
  SaveConnectionWindowLayout(isMinimized(), geometry().topLeft());
}

QObject* ConnectionDlgPresenter::ShowModeless(AcquisitionRunner* runner, const QString& caption) {
  auto* dialog = new CConnectionDlg(runner, caption);
  window_ = dialog;
  dialog->CreateModeless();
  return dialog;
}

HRESULT ConnectionDlgPresenter::RunModal(AcquisitionRunner* runner, const QString& caption) {
  CConnectionDlg dialog(runner, caption);
  window_ = &dialog;
  return dialog.RunModal();
}

int ConnectionDlgPresenter::ChooseMatch(const std::vector<vantrel::cddb::MatchSummary>& offered) {
  CConnectionDlg* window = window_ && window_->isVisible() ? window_.data() : nullptr;
  if (window == nullptr) return CMatchChooserDlg::Choose(offered);
  // A window of its own in front of the run's (transient for it), but not
  // modal to it; on the heap, as the run's window may take it along.
  QPointer<CMatchChooserDlg> chooser = new CMatchChooserDlg(offered, window);
  chooser->setWindowFlag(Qt::WindowStaysOnTopHint,
                         window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  chooser->setAttribute(Qt::WA_DeleteOnClose, false);
  QEventLoop wait;
  QObject::connect(chooser, &QDialog::finished, &wait, &QEventLoop::quit);
  QObject::connect(chooser, &QObject::destroyed, &wait, &QEventLoop::quit);
  QObject::connect(window, &CConnectionDlg::runEnded, chooser, &QDialog::reject);
  PlaceBeside(chooser, window);
  chooser->show();
  chooser->raise();
  chooser->activateWindow();
  wait.exec();
  const int pick = chooser ? chooser->chosen() : -1;
  delete chooser.data();
  return pick;
}

}  // namespace tunebay
