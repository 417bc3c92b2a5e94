/*
 * Exercises the two ways native code stays reachable from a page: a Channel that numbers the
 * messages it sends, and a ResourceTable that keeps objects under numeric handles. Channel
 * messages are caught by a callback that stores them, so their wrapping can be compared as text.
 */
#include <gtest/gtest.h>

#include <thread>

#include "windowshell/commands.h"

namespace {

using windowshell::Channel;
using windowshell::ResourceTable;

TEST(Channel, NumbersMessagesInSendingOrder) {
  std::vector<std::pair<std::uint32_t, std::string>> posted;
  const Channel channel(7,
                        [&](std::uint32_t id, std::string text) { posted.emplace_back(id, text); });
  channel.send({{"event", "Started"}});
  channel.send({{"event", "Finished"}});
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].first, 7u);
  EXPECT_EQ(posted[0].second, R"({"index":0,"message":{"event":"Started"}})");
  EXPECT_EQ(posted[1].second, R"({"index":1,"message":{"event":"Finished"}})");
}

TEST(Channel, ReferencesAreParsedStrictly) {
  EXPECT_EQ(windowshell::channelIdFromReference("__CHANNEL__:42"), 42u);
  // The bad references cover a missing number, text after a digit, a sign, another prefix and JSON
  // that is not a string.
  for (const nlohmann::json& bad :
       {nlohmann::json("__CHANNEL__:"), nlohmann::json("__CHANNEL__:4x"), nlohmann::json(42),
        nlohmann::json("channel:4"), nlohmann::json("__CHANNEL__:-1"), nlohmann::json(nullptr)}) {
    EXPECT_THROW(windowshell::channelIdFromReference(bad), windowshell::CommandError) << bad;
  }
}

struct Update : windowshell::Resource {
  int version = 2;
};
struct Bytes : windowshell::Resource {};

TEST(Resources, HoldsObjectsUnderHandlesUntilClosed) {
  ResourceTable table;
  const auto update = table.add(std::make_shared<Update>());
  const auto bytes = table.add(std::make_shared<Bytes>());
  EXPECT_NE(update, bytes);
  ASSERT_NE(table.get<Update>(update), nullptr);
  EXPECT_EQ(table.get<Update>(update)->version, 2);
  EXPECT_EQ(table.get<Update>(bytes), nullptr);  // wrong kind
  EXPECT_TRUE(table.close(update));
  EXPECT_FALSE(table.close(update));
  EXPECT_EQ(table.get<Update>(update), nullptr);
  // The Bytes object is still held here, so clear has something to drop.
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  // Handles are not reused after a close.
  EXPECT_GT(table.add(std::make_shared<Bytes>()), bytes);
}

TEST(Resources, SafeFromSeveralThreads) {
  ResourceTable table;
  std::vector<std::thread> threads;
  // Four threads make 500 add and close pairs each, 2000 on one table, and a lost removal would
  // leave the size above 0.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) table.close(table.add(std::make_shared<Bytes>()));
    });
  }
  // The threads use the table by reference, so they must end before its size is read and before it
  // is destroyed.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(table.size(), 0u);
}

}  // namespace
