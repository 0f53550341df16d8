// org.freedesktop.DBus.Properties of the player's object, in place of the
// bus library's own: that one converts a value of another type (a text for
// Shuffle, a number for LoopStatus) into the property's type and answers
// success. Here Set takes a value only in the property's own D-Bus type and
// answers anything else with InvalidArgs; Get and GetAll read the other
// adaptors of the object as the library does.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariantMap>

namespace tunebay::mpris {

class MprisService;

class PropertiesAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
  // Described by the bus library with every object; a blank text keeps it
  // from being described twice.
  Q_CLASSINFO("D-Bus Introspection", " ")

 public:
  explicit PropertiesAdaptor(MprisService* service);

 public slots:
  QDBusVariant Get(const QString& interface, const QString& name, const QDBusMessage& message);
  QVariantMap GetAll(const QString& interface, const QDBusMessage& message);
  void Set(const QString& interface, const QString& name, const QDBusVariant& value, const QDBusMessage& message);

 private:
  // The adaptor of `interface` with a property `name` (any adaptor for an
  // empty interface); nullptr after sending the error reply.
  QObject* Owner(const QString& interface, const QString& name, const QDBusMessage& message);
  void Fail(const QDBusMessage& message, const char* error, const QString& text);

  MprisService* service_;
};

}  // namespace tunebay::mpris
