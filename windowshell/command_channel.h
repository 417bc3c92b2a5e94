// Carries calls from the pages to registered commands and their results back. Every call is
// checked for the invocation key and against the grants before its command runs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "config/grants.h"
#include "windowshell/commands.h"

namespace windowshell {

class WebPage;

class CommandChannel : public QObject {
  Q_OBJECT

 public:
  CommandChannel(const config::Grants& grants, const CommandRegistry& registry,
                 ProcessControl& process);
  ~CommandChannel() override;

  // A document of `page` announces itself; answers with its id and, for a document of the page
  // origin only, the key.
  QString openDocument(WebPage& page);
  void handle(WebPage& page, const QString& message);

  // Hands `dataJson` to the document's callback `callbackId`; callable from any thread.
  // Documents that are no longer shown by then are skipped.
  void postCallback(std::uint64_t documentId, std::uint32_t callbackId, std::string dataJson);

  void addPage(WebPage& page);
  // Hands `message` to the document's call layer now, if a window still shows that document.
  void send(std::uint64_t documentId, const std::string& message);
  // The label of the window that shows the document, or nothing.
  const std::string* labelOf(std::uint64_t documentId) const;

  // Asks every running command to stop (a transfer in flight ends within about a second).
  void requestStop() { stop_.request_stop(); }
  // Stops the commands and waits up to `grace` for them; false when some are still running.
  bool stopWorkers(std::chrono::milliseconds grace);

 private:
  struct Mailbox;

  void run(std::uint64_t documentId, std::uint64_t callId, const CommandRegistry::Entry& entry,
           Invocation invocation);
  WebPage* findPage(std::uint64_t documentId) const;

  const config::Grants& grants_;
  const CommandRegistry& registry_;
  ProcessControl& process_;
  std::string key_;
  std::shared_ptr<Mailbox> mailbox_;
  std::vector<QPointer<WebPage>> pages_;
  std::stop_source stop_;
  QThreadPool workers_;
  // Network commands have their own threads, so that a stalled transfer never makes the
  // page's other commands wait (one CPU means one worker).
  QThreadPool transfers_;
  // A dialog may stay open for hours and the user's file may sit on a slow disk: the commands
  // that wait on them must not hold up the ones that keep the page's data.
  QThreadPool dialogs_;
};

// The texts that reach a page's call layer.
std::string replyMessage(std::uint64_t documentId, std::uint64_t callId, bool ok,
                         const nlohmann::ordered_json& valueOrError);
std::string callbackMessage(std::uint64_t documentId, std::uint32_t callbackId,
                            const std::string& dataJson);

}  // namespace windowshell
