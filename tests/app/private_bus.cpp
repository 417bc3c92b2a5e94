/*
 * Runs a dbus-daemon for the object's lifetime and builds the environment that leads programs to
 * it. The constructor blocks until the daemon has printed its address, so a constructed object has
 * a bus to offer. The destructor stops the daemon.
 */
#include "tests/app/private_bus.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "tests/support/poll.h"

namespace apptest {

PrivateBus::PrivateBus(const std::string& home) {
  const QString folder = QString::fromStdString(home);
  QDir().mkpath(folder + "/runtime");
  QFile::setPermissions(folder + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  environment_ = QProcessEnvironment::systemEnvironment();
  environment_.insert("XDG_CONFIG_HOME", folder + "/config");
  environment_.insert("XDG_RUNTIME_DIR", folder + "/runtime");
  environment_.insert("GSETTINGS_BACKEND", "dconf");
  // Set before the start, because services the daemon launches inherit its environment, these
  // folders included.
  daemon_.setProcessEnvironment(environment_);
  daemon_.start("dbus-daemon", {"--session", "--print-address", "--nofork"});
  if (!daemon_.waitForStarted()) throw std::runtime_error("dbus-daemon did not start");
  QByteArray printed;
  testsupport::pollUntil([&] {
    printed += daemon_.readAllStandardOutput();
    return printed.contains('\n');
  });
  // If no newline came in time, indexOf gives -1 and left(-1) is empty, so a partly printed
  // address throws as well.
  address_ = printed.left(printed.indexOf('\n')).trimmed().toStdString();
  if (address_.empty()) throw std::runtime_error("dbus-daemon gave no address");
  environment_.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(address_));
}

PrivateBus::~PrivateBus() {
  daemon_.terminate();
  if (!daemon_.waitForFinished(5000)) daemon_.kill();
  daemon_.waitForFinished();
}

QStringList PrivateBus::entries() const {
  return {"DBUS_SESSION_BUS_ADDRESS=" + QString::fromStdString(address_),
          "GSETTINGS_BACKEND=dconf"};
}

}  // namespace apptest
