#include "windowshell/command_channel.h"

#include <QRandomGenerator>
#include <cstdio>
#include <mutex>

#include "windowshell/grant_check.h"
#include "windowshell/web_page.h"

namespace windowshell {
namespace {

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

// What a page sends: {"key": ..., "id": n, "cmd": "...", "args": {...}}.
struct Call {
  std::uint64_t id = 0;
  std::string command;
  nlohmann::json args;
};

}  // namespace

// Lets worker threads post to the channel for as long as it exists.
struct CommandChannel::Mailbox {
  explicit Mailbox(CommandChannel* target) : channel(target) {}
  std::mutex mutex;
  CommandChannel* channel;
};

std::string replyMessage(std::uint64_t callId, bool ok,
                         const nlohmann::ordered_json& valueOrError) {
  nlohmann::ordered_json message = {{"kind", "reply"}, {"id", callId}, {"ok", ok}};
  message[ok ? "value" : "error"] = valueOrError;
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string callbackMessage(std::uint32_t callbackId, const std::string& dataJson) {
  return R"({"kind":"callback","cb":)" + std::to_string(callbackId) + R"(,"data":)" + dataJson +
         "}";
}

CommandChannel::CommandChannel(const config::Grants& grants, const CommandRegistry& registry,
                               ProcessControl& process)
    : grants_(grants),
      registry_(registry),
      process_(process),
      key_(randomKey()),
      mailbox_(std::make_shared<Mailbox>(this)) {}

CommandChannel::~CommandChannel() {
  stop_.request_stop();
  {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->channel = nullptr;
  }
  workers_.waitForDone();
}

bool CommandChannel::stopWorkers(std::chrono::milliseconds grace) {
  stop_.request_stop();
  return workers_.waitForDone(static_cast<int>(grace.count()));
}

void CommandChannel::addPage(WebPage& page) {
  pages_.emplace_back(&page);
}

WebPage* CommandChannel::findPage(std::uint64_t pageId) const {
  for (const auto& page : pages_) {
    if (page && page->id() == pageId) return page;
  }
  return nullptr;
}

void CommandChannel::send(std::uint64_t pageId, const std::string& message) {
  if (WebPage* page = findPage(pageId)) page->deliver(QString::fromStdString(message));
}

const std::string* CommandChannel::labelOf(std::uint64_t pageId) const {
  const WebPage* page = findPage(pageId);
  return page ? &page->label() : nullptr;
}

void CommandChannel::postCallback(std::uint64_t pageId, std::uint32_t callbackId,
                                  std::string dataJson) {
  std::lock_guard lock(mailbox_->mutex);
  if (!mailbox_->channel) return;
  QMetaObject::invokeMethod(
      mailbox_->channel,
      [this, pageId, message = callbackMessage(callbackId, dataJson)] { send(pageId, message); },
      Qt::QueuedConnection);
}

void CommandChannel::handle(WebPage& page, const QString& message) {
  Call call;
  try {
    const auto parsed = nlohmann::json::parse(message.toStdString());
    const auto key = parsed.find("key");
    if (key == parsed.end() || !key->is_string() || key->get<std::string>() != key_) {
      // Never print the expected key: it is what keeps foreign scripts off the channel.
      std::fprintf(stderr, "[quilmara] dropped a command message from %s: invocation key %s\n",
                   page.label().c_str(), key == parsed.end() ? "missing" : "wrong");
      return;
    }
    call.id = parsed.at("id").get<std::uint64_t>();
    call.command = parsed.at("cmd").get<std::string>();
    call.args = parsed.value("args", nlohmann::json::object());
  } catch (const nlohmann::json::exception& e) {
    std::fprintf(stderr, "[quilmara] dropped a malformed command message from %s: %s\n",
                 page.label().c_str(), e.what());
    return;
  }

  const auto origin =
      page.isLocalOrigin() ? config::OriginContext::Local : config::OriginContext::Remote;
  if (!findGrant(grants_, call.command, page.label(), page.label(), origin)) {
    send(page.id(), replyMessage(call.id, false, notAllowedText(call.command)));
    return;
  }
  const CommandRegistry::Entry* entry = registry_.find(call.command);
  if (!entry) {
    send(page.id(), replyMessage(call.id, false, "unknown command " + call.command));
    return;
  }
  if (!call.args.is_object()) {
    send(page.id(), replyMessage(call.id, false, "command arguments must be a JSON object"));
    return;
  }

  const std::uint64_t pageId = page.id();
  Invocation invocation;
  invocation.command = call.command;
  invocation.args = std::move(call.args);
  invocation.windowLabel = page.label();
  invocation.webview = pageId;
  invocation.resources = page.resources();
  invocation.process = &process_;
  invocation.stop = stop_.get_token();
  invocation.channelFor = [this, pageId](const nlohmann::json& ref) {
    return Channel(channelIdFromReference(ref), [this, pageId](std::uint32_t id, std::string text) {
      postCallback(pageId, id, std::move(text));
    });
  };
  run(page, call.id, *entry, std::move(invocation));
}

void CommandChannel::run(WebPage& page, std::uint64_t callId, const CommandRegistry::Entry& entry,
                         Invocation invocation) {
  auto execute = [handler = entry.handler, callId](const Invocation& inv) {
    try {
      return replyMessage(callId, true, handler(inv));
    } catch (const std::exception& e) {
      return replyMessage(callId, false, e.what());
    }
  };
  if (entry.runOn == RunOn::EventLoop) {
    send(page.id(), execute(invocation));
    return;
  }
  const std::uint64_t pageId = page.id();
  workers_.start([this, mailbox = mailbox_, pageId, execute, invocation = std::move(invocation)] {
    std::string message = execute(invocation);
    std::lock_guard lock(mailbox->mutex);
    if (!mailbox->channel) return;
    QMetaObject::invokeMethod(
        mailbox->channel, [this, pageId, message] { send(pageId, message); }, Qt::QueuedConnection);
  });
}

}  // namespace windowshell
