/*
 * Tests how EventRouter picks the listeners of an event by page label and wraps the payload for
 * each one. The router reaches pages only through two callbacks: one takes the finished text for a
 * page, the other looks up the page's label. The fixture backs them with a list and a map, so a
 * test registers listeners, sends, and reads the list.
 */
#include <gtest/gtest.h>

#include <map>

#include "windowshell/commands.h"
#include "windowshell/event_router.h"

namespace {

using windowshell::EventRouter;

struct Delivery {
  std::uint64_t page;
  std::uint32_t callback;
  std::string data;
};

// Pages 2 and 3 share a label, so one send can reach both. The map and the list are declared
// before the router because its callbacks use them; members are destroyed in reverse order, so
// both outlive it.
class Router : public testing::Test {
 protected:
  std::map<std::uint64_t, std::string> labels{{1, "main"}, {2, "overlay"}, {3, "overlay"}};
  std::vector<Delivery> delivered;
  EventRouter router{[this](std::uint64_t page, std::uint32_t cb, const std::string& data) {
                       delivered.push_back({page, cb, data});
                     },
                     [this](std::uint64_t page) -> const std::string* {
                       auto it = labels.find(page);
                       // A null label marks a page that does not exist.
                       return it == labels.end() ? nullptr : &it->second;
                     }};
};

TEST_F(Router, SendsToEveryPageOfTheLabelInOrderWithThePayloadTextUnchanged) {
  const auto a = router.listen(2, "qmr-config", 10);
  router.listen(3, "qmr-config", 11);
  router.listen(1, "qmr-config", 12);
  router.listen(2, "qmr-start", 13);
  // Parsing and writing the payload again could turn 12.50 into 12.5 and 1e2 into 100.0; the text
  // compared below has to keep both spellings.
  router.send("qmr-config", R"({"durationMs": 12.50, "n": 1e2})", "overlay");
  router.send("qmr-config", "2", "overlay");
  // Two sends to two overlay pages give 4 deliveries, in page order 2, 3, 2, 3. Page 1 has another
  // label, and the listener for "qmr-start" hears neither send.
  ASSERT_EQ(delivered.size(), 4u);
  EXPECT_EQ(delivered[0].page, 2u);
  EXPECT_EQ(delivered[0].callback, 10u);
  EXPECT_EQ(delivered[0].data, R"({"event":"qmr-config","id":)" + std::to_string(a) +
                                   R"(,"payload":{"durationMs": 12.50, "n": 1e2}})");
  EXPECT_EQ(delivered[1].page, 3u);
  EXPECT_EQ(delivered[2].data.find(R"("payload":2})") != std::string::npos, true);
  EXPECT_EQ(delivered[3].page, 3u);
}

TEST_F(Router, UnlabelledSendReachesEveryListenerAndGonePagesNothing) {
  router.listen(1, "e", 1);
  router.listen(2, "e", 2);
  router.listen(4, "e", 4);  // a page that no longer exists
  router.send("e", "null", "");
  EXPECT_EQ(delivered.size(), 2u);
}

TEST_F(Router, StopsDeliveringAfterUnlistenOrWhenThePageIsForgotten) {
  const auto first = router.listen(2, "e", 1);
  router.listen(3, "e", 2);
  router.unlisten(2, "e", first);
  router.send("e", "1", "overlay");
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].page, 3u);
  // The label map still lists page 3, so the silence after this call comes from the dropped
  // listener and not from a failed lookup.
  router.forgetDocument(3);
  router.send("e", "1", "overlay");
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(Router, RefusesInvalidNamesAndPayloadsThatAreNotJson) {
  const std::string text =
      "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  for (const std::string name : {"a b", "a.b", "\u00e9", "a\n", "a*"}) {
    try {
      router.listen(1, name, 1);
      FAIL() << name;
    } catch (const windowshell::CommandError& e) {
      EXPECT_EQ(e.what(), text);
    }
    EXPECT_THROW(router.send(name, "1", "main"), windowshell::CommandError);
  }
  // With a listener on the main page a bad payload would have somewhere to go, so the empty list
  // at the end shows that the refusal comes before delivery.
  router.listen(1, "e", 1);
  EXPECT_THROW(router.send("e", "{not json", "main"), windowshell::CommandError);
  // Placed into the wrapper text, this payload would close the object early and open a second one,
  // so it must be checked as a JSON value on its own.
  EXPECT_THROW(router.send("e", "1} , {\"x\": 2", "main"), windowshell::CommandError);
  EXPECT_TRUE(delivered.empty());
}

}  // namespace
