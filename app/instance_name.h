// The name of the local socket (a named pipe on Windows) that the running program listens on.
#pragma once

#include <QLocalServer>
#include <QString>

namespace app {

// Private to the user, and on Windows to the user's session; one name per data folder.
QString instanceServerName(const QString& dataFolder);
// Who else may open it, as far as the name's place does not already keep them out.
QLocalServer::SocketOptions instanceServerOptions();

// The data folder as a short, fixed-length text fit for a socket or pipe name.
QString folderTag(const QString& dataFolder);

}  // namespace app
