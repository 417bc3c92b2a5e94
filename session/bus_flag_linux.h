// One yes-or-no that a D-Bus service of the desktop gives: a property, or a method that answers
// with a boolean. Asked afresh each time; a service that is not running is not started for it.
#pragma once

#include <QString>

#include "session/note_once.h"

namespace session {

struct BusFlagAddress {
  enum class Bus { Session, System };
  Bus bus;
  QString service, path, interface;
  QString property;  // read with org.freedesktop.DBus.Properties.Get
  QString method;    // or called, when there is no property
};

class BusFlag {
 public:
  // `what` names the flag in the line said when it cannot be read.
  BusFlag(BusFlagAddress address, std::string what);

  // False when there is no bus, no such service or no boolean answer within a short wait.
  bool ask();

 private:
  BusFlagAddress address_;
  std::string what_;
  NoteOnce note_;
};

}  // namespace session
