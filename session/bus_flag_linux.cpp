/*
 * Reads a D-Bus flag with one blocking call. ask() picks the bus, has question() build the message
 * and unwraps the answer. Whatever goes wrong gives false and a reason through note_, which prints
 * just the first one for each BusFlag.
 */
#include "session/bus_flag_linux.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <utility>

namespace session {
namespace {

// Local services answer within a millisecond; one that hangs must not hold the event loop long.
constexpr int kAnswerTimeoutMs = 200;

QDBusConnection connectionTo(BusFlagAddress::Bus bus) {
  return bus == BusFlagAddress::Bus::Session ? QDBusConnection::sessionBus()
                                             : QDBusConnection::systemBus();
}

// Get takes the interface and the property name as arguments, in that order; without a property
// the method is called on the address's own interface.
QDBusMessage question(const BusFlagAddress& a) {
  if (a.property.isEmpty())
    return QDBusMessage::createMethodCall(a.service, a.path, a.interface, a.method);
  QDBusMessage call = QDBusMessage::createMethodCall(
      a.service, a.path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  call << a.interface << a.property;
  return call;
}

}  // namespace

BusFlag::BusFlag(BusFlagAddress address, std::string what)
    : address_(std::move(address)), what_(std::move(what)) {}

bool BusFlag::ask() {
  const QDBusConnection connection = connectionTo(address_.bus);
  const char* busName = address_.bus == BusFlagAddress::Bus::Session ? "session" : "system";
  if (!connection.isConnected()) {
    note_(what_ + " not read: no " + busName + " bus (" +
          connection.lastError().message().toStdString() + ")");
    return false;
  }
  QDBusMessage call = question(address_);
  // The bus could otherwise start a service just to answer.
  call.setAutoStartService(false);
  const QDBusMessage reply = connection.call(call, QDBus::Block, kAnswerTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    note_(what_ + " not read: " + reply.errorName().toStdString() + " on the " + busName + " bus");
    return false;
  }
  QVariant value = reply.arguments().first();
  // Get wraps its value in a variant, while a method may answer with the bare boolean; after this
  // both look alike.
  if (value.canConvert<QDBusVariant>()) value = qvariant_cast<QDBusVariant>(value).variant();
  // toBool() would also make an answer out of numbers and strings, so the type is tested first.
  if (value.typeId() != QMetaType::Bool) {
    note_(what_ + " not read: the answer is no boolean");
    return false;
  }
  return value.toBool();
}

}  // namespace session
