// A notification server on the session bus, as far as "do not disturb" goes: it owns
// org.freedesktop.Notifications and offers the property Inhibited with its PropertiesChanged
// signal, as KDE's does. Each line "on" or "off" on standard input sets the property; the line
// comes back on standard output once the signal is sent. "ready" says the name is owned.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <cstdio>
#include <string>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

class Notifications : public QDBusVirtualObject {
 public:
  bool inhibited = false;

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kProperties) return false;
    const QVariantList args = message.arguments();
    if (message.member() == "Get" && args.value(0) == kInterface &&
        args.value(1) == QStringLiteral("Inhibited")) {
      return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inhibited))));
    }
    if (message.member() == "GetAll" && args.value(0) == kInterface) {
      return connection.send(message.createReply(QVariantMap{{"Inhibited", inhibited}}));
    }
    return false;
  }

  void set(bool value) {
    inhibited = value;
    QDBusMessage changed = QDBusMessage::createSignal(kPath, kProperties, "PropertiesChanged");
    changed << kInterface << QVariantMap{{"Inhibited", value}} << QStringList();
    QDBusConnection::sessionBus().send(changed);
  }
};

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Notifications notifications;
  if (!bus.registerVirtualObject(kPath, &notifications) ||
      !bus.registerService("org.freedesktop.Notifications")) {
    std::fprintf(stderr, "cannot serve on the session bus\n");
    return 1;
  }
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char bytes[256];
    const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (count <= 0) {
      QCoreApplication::quit();
      return;
    }
    pending.append(bytes, static_cast<std::size_t>(count));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line != "on" && line != "off") continue;
      notifications.set(line == "on");
      say(line.c_str());
    }
  });
  say("ready");
  return QCoreApplication::exec();
}
