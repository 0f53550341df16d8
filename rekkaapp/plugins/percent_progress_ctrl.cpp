#include "rekkaapp/plugins/percent_progress_ctrl.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace {

// A progress bar to assistive technology: named after its window (the
// import or export running), its value the percentage painted.
class PercentProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit PercentProgressAccessible(CPercentProgressCtrl* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return widget()->window()->windowTitle();
    if (t == QAccessible::Value) return QStringLiteral("%1 %").arg(bar()->Percent());
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return bar()->Percent(); }
  void setCurrentValue(const QVariant&) override {}  // shown, not set
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  const CPercentProgressCtrl* bar() const { return static_cast<const CPercentProgressCtrl*>(widget()); }
};

QAccessibleInterface* PercentProgressFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("CPercentProgressCtrl")) return nullptr;
  return new PercentProgressAccessible(static_cast<CPercentProgressCtrl*>(object));
}

}  // namespace

CPercentProgressCtrl::CPercentProgressCtrl(QWidget* parent) : QWidget(parent) {
  static const bool installed = (QAccessible::installFactory(PercentProgressFactory), true);
  (void)installed;
  setObjectName("progress");
  setMinimumHeight(18);
}

void CPercentProgressCtrl::SetRange(uint32_t lower, uint32_t upper) {
  lower_ = lower;
  upper_ = upper < lower ? lower : upper;
}

void CPercentProgressCtrl::SetPos(uint32_t position) {
  const int before = Percent();
  position_ = position;
  if (Percent() != before && QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this, Percent());
    QAccessible::updateAccessibility(&event);
  }
}

int CPercentProgressCtrl::Percent() const {
  const uint64_t span = upper_ - lower_;
  if (span == 0 || position_ <= lower_) return 0;
  const uint64_t done = std::min<uint64_t>(position_ - lower_, span);
  return static_cast<int>(done * 100 / span);
}

void CPercentProgressCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect all = rect();
  const uint64_t span = upper_ - lower_;
  const uint64_t done = span == 0 || position_ <= lower_ ? 0 : std::min<uint64_t>(position_ - lower_, span);
  const int filled = span == 0 ? 0 : static_cast<int>(all.width() * done / span);
  const QRect left(all.left(), all.top(), filled, all.height());
  const QRect right(all.left() + filled, all.top(), all.width() - filled, all.height());
  const QString text = QString("%1 %").arg(Percent());
  painter.fillRect(left, palette().highlight());
  painter.fillRect(right, palette().button());
  painter.save();
  painter.setClipRect(left);
  painter.setPen(palette().highlightedText().color());
  painter.drawText(all, Qt::AlignCenter, text);
  painter.setClipRect(right);
  painter.setPen(palette().windowText().color());
  painter.drawText(all, Qt::AlignCenter, text);
  painter.restore();
}
