// A D-Bus session bus of the test's own, for a program under test started with the same home:
// the services it starts on demand (dconf's among them) keep that home's settings, so that
// GSettings on its dconf backend reads there what `gsettings` writes.
#pragma once

#include <QProcess>
#include <string>

namespace apptest {

class PrivateBus {
 public:
  // `home` as App takes it; its runtime folder is made here if it is not there yet.
  explicit PrivateBus(const std::string& home);
  ~PrivateBus();

  const std::string& address() const { return address_; }
  // The environment a program on this bus runs with, GSettings on dconf; for App, the entries
  // that it adds to its own.
  QProcessEnvironment environment() const { return environment_; }
  QStringList entries() const;

 private:
  QProcessEnvironment environment_;
  QProcess daemon_;
  std::string address_;
};

}  // namespace apptest
