#include "tunelib/kit/controls/color_popup_accessible.h"

#include <QPointer>

#include "tunelib/kit/controls/color_name.h"
#include "tunelib/kit/controls/color_popup.h"

namespace {

// One place of the pop-up: a colour cell or one of its two buttons. It
// belongs to Qt's cache; the pop-up's interface removes it.
class ColorPlaceAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  ColorPlaceAccessible(CColorPopup* popup, int place) : popup_(popup), place_(place) {}

  bool isValid() const override { return !popup_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return popup_ ? popup_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(popup_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::Button; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name) return {};
    if (place_ == CColorPopup::kMorePlace) return QStringLiteral("More...");
    if (place_ == CColorPopup::kDefaultPlace) return QStringLiteral("Default");
    return ColorName(CColorPopup::PlaceColor(place_));
  }

  QRect rect() const override {
    if (!popup_) return {};
    QRect r = popup_->PlaceRect(place_);
    return QRect(popup_->mapToGlobal(r.topLeft()), r.size());
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!popup_) {
      s.invalid = true;
      return s;
    }
    s.focusable = true;
    s.focused = popup_->hasFocus() && popup_->HoveredPlace() == place_;
    const QColor color = CColorPopup::PlaceColor(place_);
    if (color.isValid()) {
      s.checkable = true;
      s.checked = color.rgb() == popup_->CurrentColor().rgb();
    }
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }
  void doAction(const QString& action) override {
    if (action == pressAction() && popup_) popup_->PressPlace(place_);
  }

 private:
  QPointer<CColorPopup> popup_;
  int place_;
};

QAccessibleInterface* ColorPopupFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("CColorPopup")) return nullptr;
  return new CColorPopupAccessible(static_cast<CColorPopup*>(object));
}

}  // namespace

CColorPopupAccessible::CColorPopupAccessible(CColorPopup* popup)
    : QAccessibleWidget(popup, QAccessible::Dialog), children_(CColorPopup::kPlaces, 0) {}

CColorPopupAccessible::~CColorPopupAccessible() {
  for (QAccessible::Id id : children_) {
    if (id != 0) QAccessible::deleteAccessibleInterface(id);
  }
}

CColorPopup* CColorPopupAccessible::popup() const { return static_cast<CColorPopup*>(widget()); }

QString CColorPopupAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Name && popup()->accessibleName().isEmpty()) return QStringLiteral("Colors");
  return QAccessibleWidget::text(t);
}

int CColorPopupAccessible::childCount() const { return CColorPopup::kPlaces; }

QAccessibleInterface* CColorPopupAccessible::child(int index) const {
  if (index < 0 || index >= CColorPopup::kPlaces) return nullptr;
  QAccessible::Id& id = children_[index];
  if (id == 0) id = QAccessible::registerAccessibleInterface(new ColorPlaceAccessible(popup(), index));
  return QAccessible::accessibleInterface(id);
}

int CColorPopupAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  for (int i = 0; i < CColorPopup::kPlaces; ++i) {
    if (children_[i] != 0 && QAccessible::accessibleInterface(children_[i]) == child) return i;
  }
  return -1;
}

QAccessibleInterface* CColorPopupAccessible::childAt(int x, int y) const {
  return child(popup()->PlaceAt(popup()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* CColorPopupAccessible::focusChild() const {
  return popup()->hasFocus() ? child(popup()->HoveredPlace()) : nullptr;
}

void InstallColorPopupAccessible() {
  static const bool installed = (QAccessible::installFactory(ColorPopupFactory), true);
  (void)installed;
}
