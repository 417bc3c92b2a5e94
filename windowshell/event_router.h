// Events between pages: listeners per page, delivered in the order the events were sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace windowshell {

class EventRouter {
 public:
  // Delivers `dataJson` to callback `callbackId` of page `documentId`.
  using Deliver = std::function<void(std::uint64_t documentId, std::uint32_t callbackId,
                                     const std::string& dataJson)>;
  // The label of a page that still exists, or nothing.
  using LabelOf = std::function<const std::string*(std::uint64_t documentId)>;

  EventRouter(Deliver deliver, LabelOf labelOf);

  // Throws CommandError for an invalid event name. Returns the listener's id.
  std::uint32_t listen(std::uint64_t documentId, const std::string& event,
                       std::uint32_t callbackId);
  void unlisten(std::uint64_t documentId, const std::string& event, std::uint32_t eventId);
  // Drops every listener of a page (it navigated or went away).
  void forgetDocument(std::uint64_t documentId);

  // `payloadJson` must be JSON text; it reaches the listeners unchanged. An empty `label` sends
  // to every page.
  void send(const std::string& event, const std::string& payloadJson, const std::string& label);

 private:
  struct Listener {
    std::uint64_t documentId;
    std::string event;
    std::uint32_t eventId;
    std::uint32_t callbackId;
  };

  Deliver deliver_;
  LabelOf labelOf_;
  std::vector<Listener> listeners_;
  std::uint32_t nextEventId_ = 1;
};

}  // namespace windowshell
