/*
 * Takes raw call texts from pages, refuses those that fail the checks, runs the others and sends
 * each result to the document that asked. openDocument hands a local document the key that handle
 * later demands. handle builds an Invocation, and run executes it either at once or on one of
 * three thread pools. Pool threads queue their replies onto the channel's own thread through the
 * mailbox, whose mutex and pointer also tell them when the channel is going away. The target page
 * is looked up by document id at the moment of sending.
 */
#include "windowshell/command_channel.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <cstdio>
#include <mutex>

#include "windowshell/command_message.h"
#include "windowshell/grant_check.h"
#include "windowshell/web_page.h"

namespace windowshell {
namespace {

// Draws 32 bytes from the system's generator and writes each as two hex digits, high half first,
// so the key has 64 characters; a byte of 0xa7 becomes "a7".
std::string randomKey() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 32; ++i) {
    const auto byte = QRandomGenerator::system()->generate() & 0xff;
    key += kHex[byte >> 4];
    key += kHex[byte & 0xf];
  }
  return key;
}

// Qt would write a lone UTF-16 surrogate as "?"; like any invalid text it becomes U+FFFD.
std::string toUtf8(const QString& text) {
  QString clean = text;  // shares the text until a character is replaced
  for (qsizetype i = 0; i < clean.size(); ++i) {
    if (clean[i].isHighSurrogate() && i + 1 < clean.size() && clean[i + 1].isLowSurrogate()) {
      // A proper pair is stepped over whole. Without this extra step the loop would meet its low
      // half next and replace it as if it stood alone.
      ++i;
    } else if (clean[i].isSurrogate()) {
      clean[i] = QChar(QChar::ReplacementCharacter);
    }
  }
  return clean.toStdString();
}

// An update check and a download at a time, with room for a second page asking meanwhile.
constexpr int kTransferThreads = 4;
// An export and an import at a time.
constexpr int kDialogThreads = 2;

}  // namespace

// Lets worker threads post to the channel for as long as it exists.
struct CommandChannel::Mailbox {
  explicit Mailbox(CommandChannel* target) : channel(target) {}
  std::mutex mutex;
  // Null once the destructor has begun. After construction it is read and cleared only while
  // `mutex` is held.
  CommandChannel* channel;
};

std::string replyMessage(std::uint64_t documentId, std::uint64_t callId, bool ok,
                         const nlohmann::ordered_json& valueOrError) {
  nlohmann::ordered_json message = {
      {"kind", "reply"}, {"doc", documentId}, {"id", callId}, {"ok", ok}};
  message[ok ? "value" : "error"] = valueOrError;
  // Invalid UTF-8 in a result or an error text is written as U+FFFD; the library's strict default
  // would throw here instead.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string callbackMessage(std::uint64_t documentId, std::uint32_t callbackId,
                            const std::string& dataJson) {
  // `dataJson` is inserted as it stands, so it must already be complete JSON. Quoting it would
  // give the page a string in place of the value.
  return R"({"kind":"callback","doc":)" + std::to_string(documentId) + R"(,"cb":)" +
         std::to_string(callbackId) + R"(,"data":)" + dataJson + "}";
}

CommandChannel::CommandChannel(const config::Grants& grants, const CommandRegistry& registry,
                               ProcessControl& process)
    : grants_(grants),
      registry_(registry),
      process_(process),
      key_(randomKey()),
      mailbox_(std::make_shared<Mailbox>(this)) {
  transfers_.setMaxThreadCount(kTransferThreads);
  dialogs_.setMaxThreadCount(kDialogThreads);
}

CommandChannel::~CommandChannel() {
  // The order matters: the stop request lets commands that watch their token end early, clearing
  // the mailbox stops further posts to this object, and only then are the pools waited for.
  stop_.request_stop();
  {
    // The lock ends with this block. Held across the waits below, it would deadlock with a task
    // that needs it to finish.
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->channel = nullptr;
  }
  workers_.waitForDone();
  transfers_.waitForDone();
  dialogs_.waitForDone();
}

bool CommandChannel::stopWorkers(std::chrono::milliseconds grace) {
  stop_.request_stop();
  // One deadline covers all three pools: with a grace of 3000 ms, if the first takes 2000, the
  // other two share the remaining 1000.
  const QDeadlineTimer deadline(grace);
  bool done = true;
  for (QThreadPool* pool : {&workers_, &transfers_, &dialogs_}) {
    // The wait stands left of `&&`, so the later pools are still asked after an earlier one has
    // timed out.
    done = pool->waitForDone(static_cast<int>(deadline.remainingTime())) && done;
  }
  return done;
}

void CommandChannel::addPage(WebPage& page) {
  pages_.emplace_back(&page);
}

WebPage* CommandChannel::findPage(std::uint64_t documentId) const {
  for (const auto& page : pages_) {
    // A QPointer turns null when its page is destroyed. Entries are not removed from the list, so
    // the null ones are passed over here.
    if (page && page->documentId() == documentId) return page;
  }
  return nullptr;
}

void CommandChannel::send(std::uint64_t documentId, const std::string& message) {
  if (WebPage* page = findPage(documentId)) page->deliver(QString::fromStdString(message));
}

const std::string* CommandChannel::labelOf(std::uint64_t documentId) const {
  const WebPage* page = findPage(documentId);
  // The address is that of the string `label()` refers to, not of a copy, so the result should be
  // used at once rather than stored.
  return page ? &page->label() : nullptr;
}

void CommandChannel::postCallback(std::uint64_t documentId, std::uint32_t callbackId,
                                  std::string dataJson) {
  // Held until the call is queued, so that the destructor cannot clear the pointer and go on
  // between the null test and invokeMethod.
  std::lock_guard lock(mailbox_->mutex);
  if (!mailbox_->channel) return;
  QMetaObject::invokeMethod(
      mailbox_->channel,
      [this, documentId, message = callbackMessage(documentId, callbackId, dataJson)] {
        send(documentId, message);
      },
      Qt::QueuedConnection);
}

QString CommandChannel::openDocument(WebPage& page) {
  const std::uint64_t documentId = page.openDocument();
  nlohmann::json answer = {{"doc", documentId}};
  if (page.documentIsLocal()) answer["key"] = key_;
  return QString::fromStdString(answer.dump());
}

// The checks run from what is cheapest to read to what is dearest: the key, the document and the
// call's id, then its command against the grants, then the message's bounds, and only then are
// the arguments parsed.
void CommandChannel::handle(WebPage& page, const QString& message) {
  const std::string text = toUtf8(message);
  const MessageHead head = readMessageHead(text);
  if (head.key != key_) {
    // Never print the expected key: it is what keeps foreign scripts off the channel.
    std::fprintf(stderr, "[quilmara] dropped a command message from %s: invocation key %s\n",
                 page.label().c_str(), head.key ? "wrong" : "missing");
    return;
  }
  const std::uint64_t documentId = page.documentId();
  // The id in the message is compared with the one the page has now: a call sent by document 4
  // that arrives when the page is at document 5 is dropped, not answered.
  if (!head.document || *head.document != documentId) {
    std::fprintf(stderr,
                 "[quilmara] dropped a command message from a document that %s no longer shows\n",
                 page.label().c_str());
    return;
  }
  if (!head.id) {
    std::fprintf(stderr, "[quilmara] dropped a command message from %s without a call id: %s\n",
                 page.label().c_str(), head.fault.empty() ? "no id" : head.fault.c_str());
    return;
  }
  const std::uint64_t callId = *head.id;
  // From here on the call id is known, so each failure is answered and the page's call ends; the
  // failures above are only logged.
  const auto refuse = [&](const std::string& error) {
    send(documentId, replyMessage(documentId, callId, false, error));
  };
  if (!head.fault.empty()) return refuse(head.fault);
  if (!head.command) return refuse("command message has no command identifier");
  const std::string& command = *head.command;

  const auto origin =
      page.documentIsLocal() ? config::OriginContext::Local : config::OriginContext::Remote;
  // The grant is checked before the registry is searched, so a page without a grant gets the same
  // refusal whether or not the command exists.
  if (!findGrant(grants_, command, page.label(), page.label(), origin)) {
    return refuse(notAllowedText(command));
  }
  if (const auto fault = boundsFault(text.size(), head.argsDepth)) return refuse(*fault);
  const CommandRegistry::Entry* entry = registry_.find(command);
  if (!entry) return refuse("unknown command " + command);
  // Absent arguments stand for an empty object. An explicit `"args": null` does not: it parses to
  // null and is refused by the object test below.
  nlohmann::json args = nlohmann::json::object();
  if (!head.args.empty()) {
    try {
      args = parseArguments(head.args);
    } catch (const MessageError& e) {
      return refuse(e.what());
    }
  }
  if (!args.is_object()) return refuse("command arguments must be a JSON object");

  Invocation invocation;
  invocation.command = command;
  invocation.args = std::move(args);
  invocation.windowLabel = page.label();
  invocation.documentId = documentId;
  invocation.resources = page.resources();
  invocation.process = &process_;
  invocation.stop = stop_.get_token();
  invocation.channelFor = [this, documentId](const nlohmann::json& ref) {
    // A malformed reference throws CommandError when the handler asks for the channel, and
    // `execute` in run turns that into a failed reply.
    return Channel(channelIdFromReference(ref),
                   [this, documentId](std::uint32_t id, std::string data) {
                     postCallback(documentId, id, std::move(data));
                   });
  };
  run(documentId, callId, *entry, std::move(invocation));
}

void CommandChannel::run(std::uint64_t documentId, std::uint64_t callId,
                         const CommandRegistry::Entry& entry, Invocation invocation) {
  // Captures copies of the handler and the ids, since a pool thread may run it after this function
  // has returned. Whatever std::exception the handler throws becomes a reply with `ok` false and
  // its what() as the error.
  auto execute = [handler = entry.handler, documentId, callId](const Invocation& inv) {
    try {
      return replyMessage(documentId, callId, true, handler(inv));
    } catch (const std::exception& e) {
      return replyMessage(documentId, callId, false, e.what());
    }
  };
  // These commands run on the calling thread, and their reply is delivered before handle returns.
  if (entry.runOn == RunOn::EventLoop) {
    send(documentId, execute(invocation));
    return;
  }
  QThreadPool& pool = entry.runOn == RunOn::Network  ? transfers_
                      : entry.runOn == RunOn::Dialog ? dialogs_
                                                     : workers_;
  pool.start([this, mailbox = mailbox_, documentId, execute, invocation = std::move(invocation)] {
    std::string message = execute(invocation);
    // Taken only after the command has run: a command that sends through a Channel locks the same
    // mutex in postCallback and would otherwise deadlock.
    std::lock_guard lock(mailbox->mutex);
    if (!mailbox->channel) return;
    QMetaObject::invokeMethod(
        mailbox->channel, [this, documentId, message] { send(documentId, message); },
        Qt::QueuedConnection);
  });
}

}  // namespace windowshell
