/*
 * Keeps one flat list of listeners and turns a sent event into a delivery for each matching
 * listener whose page still exists. Pages are known here by document id alone: labels are looked
 * up through `labelOf_` at delivery time, and the text goes out through `deliver_`. Listening,
 * unlistening and sending each check the event name first and throw before the list is used.
 */
#include "windowshell/event_router.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "windowshell/commands.h"
#include "windowshell/event_names.h"

namespace windowshell {
namespace {

void checkName(const std::string& event) {
  if (!isValidEventName(event)) throw CommandError(std::string(kInvalidEventNameText));
}

}  // namespace

EventRouter::EventRouter(Deliver deliver, LabelOf labelOf)
    : deliver_(std::move(deliver)), labelOf_(std::move(labelOf)) {}

std::uint32_t EventRouter::listen(std::uint64_t documentId, const std::string& event,
                                  std::uint32_t callbackId) {
  checkName(event);
  // Ids run on across pages and events, so the same callback registered twice gives two listeners
  // and two deliveries.
  const std::uint32_t eventId = nextEventId_++;
  listeners_.push_back(Listener{documentId, event, eventId, callbackId});
  return eventId;
}

void EventRouter::unlisten(std::uint64_t documentId, const std::string& event,
                           std::uint32_t eventId) {
  checkName(event);
  // All three values must match: an id paired with another document or event removes nothing,
  // without an error.
  std::erase_if(listeners_, [&](const Listener& l) {
    return l.documentId == documentId && l.event == event && l.eventId == eventId;
  });
}

void EventRouter::forgetDocument(std::uint64_t documentId) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.documentId == documentId; });
}

void EventRouter::send(const std::string& event, const std::string& payloadJson,
                       const std::string& label) {
  checkName(event);
  // The payload is pasted unparsed into the text below, so anything but complete JSON would break
  // the whole message.
  if (!nlohmann::json::accept(payloadJson)) throw CommandError("event payload is not JSON");
  // A listener may stop listening while we deliver; work on a copy.
  const auto listeners = listeners_;
  for (const auto& l : listeners) {
    if (l.event != event) continue;
    const std::string* pageLabel = labelOf_(l.documentId);
    if (!pageLabel || (!label.empty() && *pageLabel != label)) continue;
    const std::string data = R"({"event":)" + nlohmann::json(event).dump() + R"(,"id":)" +
                             std::to_string(l.eventId) + R"(,"payload":)" + payloadJson + "}";
    deliver_(l.documentId, l.callbackId, data);
  }
}

}  // namespace windowshell
