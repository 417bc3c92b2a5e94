#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <stdexcept>

#include "app/instance_name.h"

namespace app {
namespace {

// A program in the middle of its start-up or shutdown answers late, but it does answer.
constexpr int kAnswerTimeoutMs = 30000;
constexpr qint64 kMaxRequestLength = 64;

enum class Reply {
  Answered,
  Stale,     // nobody listens: a program that was killed left its socket behind
  NotFound,  // nobody runs, or the program ended while we asked
};

Reply ask(const QString& name, const std::string& request, const std::string& dataFolder) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(kAnswerTimeoutMs)) {
    const auto error = socket.error();
    if (error == QLocalSocket::ConnectionRefusedError) return Reply::Stale;
    if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::PeerClosedError) {
      return Reply::NotFound;
    }
    throw std::runtime_error("cannot reach the Quilmara that runs for " + dataFolder + ": " +
                             socket.errorString().toStdString());
  }
  socket.write(QByteArray::fromStdString(request + "\n"));
  const QDeadlineTimer deadline(kAnswerTimeoutMs);
  while (!socket.canReadLine()) {
    if (socket.state() != QLocalSocket::ConnectedState) return Reply::NotFound;
    if (deadline.hasExpired()) {
      throw std::runtime_error("Quilmara already runs for " + dataFolder +
                               " but does not answer; end it and start again");
    }
    socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  const QByteArray answer = socket.readLine().trimmed();
  if (answer != "ok") {
    throw std::runtime_error("the Quilmara that runs for " + dataFolder + " answered \"" +
                             answer.toStdString() + "\" to \"" + request + "\"");
  }
  return Reply::Answered;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& dataFolder,
                                                      const std::string& request) {
  const QString name = instanceServerName(QString::fromStdString(dataFolder));
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(instanceServerOptions());
  // Asking first also covers a socket that listening would silently replace. A few rounds cover
  // a program that starts or ends meanwhile.
  for (int round = 0; round < 3; ++round) {
    switch (ask(name, request, dataFolder)) {
      case Reply::Answered:
        return nullptr;
      case Reply::Stale:
        QLocalServer::removeServer(name);
        break;
      case Reply::NotFound:
        break;
    }
    if (server->listen(name)) {
      return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(server)));
    }
    if (server->serverError() != QAbstractSocket::AddressInUseError) break;
  }
  throw std::runtime_error("cannot listen on " + name.toStdString() + ": " +
                           server->errorString().toStdString());
}

SingleInstance::SingleInstance(std::unique_ptr<QLocalServer> server) : server_(std::move(server)) {
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
  });
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::onRequest(const std::string& word, std::function<void()> handler) {
  handlers_[word] = std::move(handler);
}

void SingleInstance::serve(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  auto answer = [this, socket] {
    while (socket->canReadLine()) {
      const std::string word = socket->readLine(kMaxRequestLength).trimmed().toStdString();
      const auto handler = handlers_.find(word);
      socket->write(handler == handlers_.end() ? "unknown\n" : "ok\n");
      socket->flush();
      if (handler != handlers_.end()) handler->second();
    }
    if (socket->bytesAvailable() > kMaxRequestLength) socket->abort();  // not our protocol
  };
  connect(socket, &QLocalSocket::readyRead, this, answer);
  if (socket->bytesAvailable() > 0) answer();
}

}  // namespace app
