#include <windows.h>

#include "app/instance_name.h"

namespace app {

QString instanceServerName(const QString& dataFolder) {
  // Named pipes live in one namespace for the whole machine: the session id keeps a start in one
  // session from reaching a program that runs in another. Qt lets only this user open the pipe.
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) session = 0;
  return QStringLiteral("quilmara-%1-").arg(session) + folderTag(dataFolder);
}

QLocalServer::SocketOptions instanceServerOptions() {
  return QLocalServer::UserAccessOption;
}

}  // namespace app
