// One running program per user and data folder. The first start holds a lock in the data folder
// and listens on a local socket that only its user can reach; a later start finds the lock held,
// sends the holder one request and ends.
//
// The protocol is one word per line each way: a request ("reveal", "quit", and "toggle", "pause",
// "resume" for flashing) and the answer "ok", or "unknown" for a word the running program does not
// know. Connections from another user are closed unanswered.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/instance_lock.h"

class QLocalServer;
class QLocalSocket;

namespace app {

class SingleInstance : public QObject {
 public:
  // Claims the data folder for this process; nullptr when a running program holds it and has
  // answered `request`. Throws when the folder is held by a program that does not answer or
  // belongs to another user, or the socket cannot be made. Needs the application object;
  // creates no window.
  static std::unique_ptr<SingleInstance> claim(const std::string& dataFolder,
                                               const std::string& request);
  ~SingleInstance() override;

  // What a request from a later start does here. Handlers run on the event loop's thread, after
  // the answer went out.
  void onRequest(const std::string& word, std::function<void()> handler);

 private:
  SingleInstance(std::unique_ptr<InstanceLock> lock, std::unique_ptr<QLocalServer> server);
  void serve(QLocalSocket* socket);
  void answer(QLocalSocket& socket);

  std::unique_ptr<InstanceLock> lock_;
  std::unique_ptr<QLocalServer> server_;
  std::map<std::string, std::function<void()>> handlers_;
};

}  // namespace app
