#include <windows.h>

#include <QRandomGenerator>

#include "app/instance_name.h"

namespace app {

QString instanceServerName(const QString& dataFolder) {
  // Named pipes live in one namespace for the whole machine, where anyone may take a name
  // first. The session id keeps sessions apart, and a random part makes the name one nobody can
  // take ahead of us: later starts read it from the data folder's lock file.
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) session = 0;
  return QStringLiteral("quilmara-%1-%2-%3")
      .arg(session)
      .arg(folderTag(dataFolder))
      .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

QLocalServer::SocketOptions instanceServerOptions() {
  // Qt then lets only this user open the pipe.
  return QLocalServer::UserAccessOption;
}

}  // namespace app
