#include "app/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cstdio>
#include <stdexcept>

#include "app/instance_name.h"
#include "app/instance_peer.h"

namespace app {
namespace {

// A program in the middle of its start-up or shutdown answers late, but it does answer.
constexpr int kAnswerTimeoutMs = 30000;
// How often a start looks again while the holder is not listening yet, or is ending.
constexpr int kRetryMs = 50;
constexpr qint64 kMaxRequestLength = 64;
constexpr const char* kLockFile = "instance.lock";

enum class Reply {
  Answered,
  NotListening,  // the holder does not listen yet, or no longer
};

Reply ask(const QString& name, const std::string& request, const std::string& dataFolder) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(kAnswerTimeoutMs)) return Reply::NotListening;
  if (!serverIsThisUser(socket.socketDescriptor())) {
    throw std::runtime_error("the Quilmara that runs for " + dataFolder + " listens on " +
                             name.toStdString() + ", which belongs to another user");
  }
  socket.write(QByteArray::fromStdString(request + "\n"));
  const QDeadlineTimer deadline(kAnswerTimeoutMs);
  while (!socket.canReadLine()) {
    if (socket.state() != QLocalSocket::ConnectedState) return Reply::NotListening;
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

std::unique_ptr<QLocalServer> listenOn(const QString& name) {
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(instanceServerOptions());
  // Holding the lock, whatever is left at the name is a killed program's.
  QLocalServer::removeServer(name);
  if (!server->listen(name)) {
    throw std::runtime_error("cannot listen on " + name.toStdString() + ": " +
                             server->errorString().toStdString());
  }
  return server;
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& dataFolder,
                                                      const std::string& request) {
  const QString folder = QString::fromStdString(dataFolder);
  auto lock = std::make_unique<InstanceLock>(
      std::filesystem::path(std::u8string(dataFolder.begin(), dataFolder.end())) / kLockFile);
  // The holder may be starting (it does not listen yet) or ending (it no longer does).
  const QDeadlineTimer deadline(kAnswerTimeoutMs);
  for (;;) {
    switch (lock->tryTake()) {
      case InstanceLock::Outcome::Taken: {
        const QString name = instanceServerName(folder);
        if (lock->leaveNote(name.toStdString())) {
          return std::unique_ptr<SingleInstance>(
              new SingleInstance(std::move(lock), listenOn(name)));
        }
        break;  // the folder takes no writes: run unguarded, below
      }
      case InstanceLock::Outcome::Unavailable:
        break;
      case InstanceLock::Outcome::HeldElsewhere: {
        const QString name = QString::fromStdString(lock->note());
        if (!name.isEmpty() && ask(name, request, dataFolder) == Reply::Answered) return nullptr;
        if (deadline.hasExpired()) {
          throw std::runtime_error("Quilmara already runs for " + dataFolder +
                                   " but does not answer; end it and start again");
        }
        QThread::msleep(kRetryMs);
        continue;
      }
    }
    // Such a folder cannot hold the message list either, and the start ends with that message.
    const std::u8string file = lock->file().u8string();
    std::fprintf(stderr, "[quilmara] cannot lock %s: %s; a later start will not find this one\n",
                 std::string(file.begin(), file.end()).c_str(), lock->error().c_str());
    return std::unique_ptr<SingleInstance>(new SingleInstance(nullptr, nullptr));
  }
}

SingleInstance::SingleInstance(std::unique_ptr<InstanceLock> lock,
                               std::unique_ptr<QLocalServer> server)
    : lock_(std::move(lock)), server_(std::move(server)) {
  if (!server_) return;
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
  });
  // Past this point nothing would answer: a start meanwhile waits for the lock instead.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, server_.get(),
          &QLocalServer::close);
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::onRequest(const std::string& word, std::function<void()> handler) {
  handlers_[word] = std::move(handler);
}

void SingleInstance::serve(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!clientIsThisUser(socket->socketDescriptor())) {
    socket->abort();  // another user: no answer at all
    socket->deleteLater();
    return;
  }
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(*socket); });
  if (socket->bytesAvailable() > 0) answer(*socket);
}

// One request a line: the answer goes out first, then the request's handler runs.
void SingleInstance::answer(QLocalSocket& socket) {
  while (socket.canReadLine()) {
    const std::string word = socket.readLine(kMaxRequestLength).trimmed().toStdString();
    const auto handler = handlers_.find(word);
    socket.write(handler == handlers_.end() ? "unknown\n" : "ok\n");
    socket.flush();
    if (handler != handlers_.end()) handler->second();
  }
  if (socket.bytesAvailable() > kMaxRequestLength) socket.abort();  // not our protocol
}

}  // namespace app
