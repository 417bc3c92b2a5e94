// A desktop service on a bus, as far as one yes-or-no of it goes: it owns a name and offers a
// boolean either as a property (with its PropertiesChanged signal, as KDE's notification server
// offers Inhibited) or as a method's answer (as a screen saver service answers GetActive).
//   bus_flag_service ADDRESS SERVICE PATH INTERFACE property|method NAME
// Each line "on" or "off" on standard input sets the flag; the line comes back on standard
// output once it is set. "ready" says the name is owned.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <cstdio>
#include <string>
#include <utility>

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

class Flag : public QDBusVirtualObject {
 public:
  Flag(QDBusConnection bus, QString path, QString interface, bool isProperty, QString name)
      : bus_(bus),
        path_(std::move(path)),
        interface_(std::move(interface)),
        isProperty_(isProperty),
        name_(std::move(name)) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QVariantList args = message.arguments();
    if (!isProperty_ && message.interface() == interface_ && message.member() == name_) {
      return connection.send(message.createReply(on_));
    }
    if (!isProperty_ || message.interface() != kProperties || args.value(0) != interface_) {
      return false;
    }
    if (message.member() == "Get" && args.value(1) == name_) {
      return connection.send(message.createReply(QVariant::fromValue(QDBusVariant(on_))));
    }
    if (message.member() == "GetAll") {
      return connection.send(message.createReply(QVariantMap{{name_, on_}}));
    }
    return false;
  }

  void set(bool on) {
    on_ = on;
    if (!isProperty_) return;
    QDBusMessage changed = QDBusMessage::createSignal(path_, kProperties, "PropertiesChanged");
    changed << interface_ << QVariantMap{{name_, on}} << QStringList();
    bus_.send(changed);
  }

 private:
  QDBusConnection bus_;
  QString path_, interface_;
  bool isProperty_;
  QString name_;
  bool on_ = false;
};

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 7) {
    std::fprintf(stderr, "usage: %s ADDRESS SERVICE PATH INTERFACE property|method NAME\n",
                 argv[0]);
    return 2;
  }
  QDBusConnection bus = QDBusConnection::connectToBus(args[1], "flag");
  Flag flag(bus, args[3], args[4], args[5] == "property", args[6]);
  if (!bus.registerVirtualObject(args[3], &flag) || !bus.registerService(args[2])) {
    std::fprintf(stderr, "cannot serve on the bus: %s\n", qPrintable(bus.lastError().message()));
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
      flag.set(line == "on");
      say(line.c_str());
    }
  });
  say("ready");
  return QCoreApplication::exec();
}
