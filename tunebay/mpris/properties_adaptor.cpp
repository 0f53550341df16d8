#include "tunebay/mpris/properties_adaptor.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QMetaProperty>

#include "tunebay/mpris/mpris_service.h"

namespace tunebay::mpris {
namespace {

constexpr char kErrorUnknownInterface[] = "org.freedesktop.DBus.Error.UnknownInterface";
constexpr char kErrorUnknownProperty[] = "org.freedesktop.DBus.Error.UnknownProperty";
constexpr char kErrorReadOnly[] = "org.freedesktop.DBus.Error.PropertyReadOnly";
constexpr char kErrorInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";

// The interface an adaptor serves, from its class information.
QString InterfaceOf(const QObject* adaptor) {
  const QMetaObject* meta = adaptor->metaObject();
  const int index = meta->indexOfClassInfo("D-Bus Interface");
  return index < 0 ? QString() : QString::fromLatin1(meta->classInfo(index).value());
}

// The D-Bus type a value arrived in.
QString SignatureOf(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
    return value.value<QDBusArgument>().currentSignature();
  }
  const char* signature = QDBusMetaType::typeToSignature(value.metaType());
  return signature != nullptr ? QString::fromLatin1(signature) : QString();
}

QString SignatureOf(const QMetaProperty& property) {
  const char* signature = QDBusMetaType::typeToSignature(property.metaType());
  return signature != nullptr ? QString::fromLatin1(signature) : QString();
}

// A property the adaptor declares itself (not QObject's objectName).
QMetaProperty PropertyOf(const QObject* adaptor, const QString& name) {
  const QMetaObject* meta = adaptor->metaObject();
  const int index = meta->indexOfProperty(name.toUtf8().constData());
  if (index < QDBusAbstractAdaptor::staticMetaObject.propertyCount()) return {};
  return meta->property(index);
}

QVariantMap AllProperties(const QObject* adaptor) {
  QVariantMap all;
  const QMetaObject* meta = adaptor->metaObject();
  for (int i = QDBusAbstractAdaptor::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    if (!property.isReadable() || SignatureOf(property).isEmpty()) continue;
    const QVariant value = property.read(adaptor);
    if (value.isValid()) all.insert(QString::fromLatin1(property.name()), value);
  }
  return all;
}

}  // namespace

PropertiesAdaptor::PropertiesAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {}

void PropertiesAdaptor::Fail(const QDBusMessage& message, const char* error, const QString& text) {
  message.setDelayedReply(true);
  service_->connection().send(message.createErrorReply(QString::fromLatin1(error), text));
}

QObject* PropertiesAdaptor::Owner(const QString& interface, const QString& name, const QDBusMessage& message) {
  bool interface_found = false;
  for (QObject* child : parent()->children()) {
    if (child == this || qobject_cast<QDBusAbstractAdaptor*>(child) == nullptr) continue;
    if (!interface.isEmpty() && InterfaceOf(child) != interface) continue;
    interface_found = true;
    if (name.isNull() || PropertyOf(child, name).isValid()) return child;
  }
  if (!interface_found) {
    Fail(message, kErrorUnknownInterface, QStringLiteral("No such interface '%1' at object path '%2'")
                                              .arg(interface, message.path()));
  } else {
    Fail(message, kErrorUnknownProperty, QStringLiteral("No property '%1' in interface '%2'").arg(name, interface));
  }
  return nullptr;
}

QDBusVariant PropertiesAdaptor::Get(const QString& interface, const QString& name, const QDBusMessage& message) {
  QObject* owner = Owner(interface, name, message);
  if (owner == nullptr) return {};
  return QDBusVariant(PropertyOf(owner, name).read(owner));
}

QVariantMap PropertiesAdaptor::GetAll(const QString& interface, const QDBusMessage& message) {
  if (!interface.isEmpty()) {
    QObject* owner = Owner(interface, QString(), message);
    return owner == nullptr ? QVariantMap() : AllProperties(owner);
  }
  QVariantMap all;
  for (QObject* child : parent()->children()) {
    if (child != this && qobject_cast<QDBusAbstractAdaptor*>(child) != nullptr) all.insert(AllProperties(child));
  }
  return all;
}

void PropertiesAdaptor::Set(const QString& interface, const QString& name, const QDBusVariant& value,
                            const QDBusMessage& message) {
  QObject* owner = Owner(interface, name, message);
  if (owner == nullptr) return;
  const QMetaProperty property = PropertyOf(owner, name);
  if (!property.isWritable()) {
    Fail(message, kErrorReadOnly, QStringLiteral("Property %1 is read-only").arg(name));
    return;
  }
  const QString wanted = SignatureOf(property);
  const QString given = SignatureOf(value.variant());
  if (given != wanted) {
    Fail(message, kErrorInvalidArgs,
         QStringLiteral("Property %1 takes a value of type '%2', not '%3'").arg(name, wanted, given));
    return;
  }
  property.write(owner, value.variant());
}

}  // namespace tunebay::mpris
