// Where the running program listens: a local socket, a named pipe on Windows.
#pragma once

#include <QLocalServer>
#include <QString>

namespace app {

// A place only this user can reach, one per data folder. Throws std::runtime_error, saying what
// is wrong, when the folder it needs is not this user's own.
QString instanceServerName(const QString& dataFolder);
// Who else may open it, as far as the name's place does not already keep them out.
QLocalServer::SocketOptions instanceServerOptions();

// The data folder as a short, fixed-length text fit for a socket or pipe name.
QString folderTag(const QString& dataFolder);

}  // namespace app
