#include "tunelib/kit/links/hyper_link_accessible.h"

#include <QMetaObject>

#include "tunelib/kit/links/hyper_link.h"

namespace {

QAccessibleInterface* HyperLinkFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("CHyperLink")) return nullptr;
  return new CHyperLinkAccessible(static_cast<CHyperLink*>(object));
}

}  // namespace

CHyperLinkAccessible::CHyperLinkAccessible(CHyperLink* link) : QAccessibleWidget(link, QAccessible::Link) {}

CHyperLink* CHyperLinkAccessible::link() const { return static_cast<CHyperLink*>(widget()); }

QString CHyperLinkAccessible::text(QAccessible::Text t) const {
  const CHyperLink* l = link();
  switch (t) {
    case QAccessible::Name: return !l->accessibleName().isEmpty() ? l->accessibleName() : l->text();
    case QAccessible::Description:
      return !l->accessibleDescription().isEmpty() ? l->accessibleDescription() : l->GetAddress();
    case QAccessible::Value: return l->GetAddress();
    default: return QAccessibleWidget::text(t);
  }
}

QAccessible::State CHyperLinkAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  s.focusable = true;
  s.traversed = link()->GetVisited();
  return s;
}

QStringList CHyperLinkAccessible::actionNames() const {
  return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

QStringList CHyperLinkAccessible::keyBindingsForAction(const QString& action) const {
  if (action == pressAction()) return {QStringLiteral("Return"), QStringLiteral("Space")};
  return QAccessibleWidget::keyBindingsForAction(action);
}

void CHyperLinkAccessible::doAction(const QString& action) {
  if (action != pressAction()) return QAccessibleWidget::doAction(action);
  QMetaObject::invokeMethod(link(), &CHyperLink::OpenAddress, Qt::QueuedConnection);
}

void InstallHyperLinkAccessible() {
  static const bool installed = (QAccessible::installFactory(HyperLinkFactory), true);
  (void)installed;
}
