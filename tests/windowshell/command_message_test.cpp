// Reading command messages: what the channel routes on, and the bounds that keep any message
// from taking the program down.
#include <gtest/gtest.h>

#include <string>

#include "windowshell/command_message.h"

namespace windowshell {
namespace {

TEST(CommandMessage, ReadsTheHeadWithoutTheArguments) {
  const std::string text =
      R"( {"key":"k\u0031","doc":7,"id":42,"cmd":"plugin:app|name","extra":[{}],"args":{"a":[[1]]}} )";
  const MessageHead head = readMessageHead(text);
  EXPECT_EQ(head.fault, "");
  EXPECT_EQ(head.key, "k1");
  EXPECT_EQ(head.document, 7u);
  EXPECT_EQ(head.id, 42u);
  EXPECT_EQ(head.command, "plugin:app|name");
  EXPECT_EQ(head.args, R"({"a":[[1]]})");
  // The levels are the object, the outer array and the inner array, which makes 3; the scalar
  // inside adds none.
  EXPECT_EQ(head.argsDepth, 3);
}

TEST(CommandMessage, KeepsWhatWasReadBeforeAFault) {
  // In the case that starts with "args" the only closing brace ends the arguments, so the "id" in
  // it belongs to them and the message itself has none.
  const struct {
    std::string text;
    bool idRead;
    std::string fault;
  } cases[] = {
      {R"({"id":1,"cmd":"c","args":{"a":"open)", true, "value of \"args\" unreadable"},
      {R"({"id":1,"args":{} } x)", true, "text after the message"},
      {R"({"id":1,"id":2})", true, "member \"id\" given twice"},
      {R"({"id":1,"cmd":"c" "args":{}})", true, "expected \",\" or \"}\""},
      {R"({"args":{"a":1, "id":1})", false, "expected \",\" or \"}\""},
      {R"([1])", false, "not a JSON object"},
      {"", false, "not a JSON object"},
      {R"({"id":1,)", true, "expected a member name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const MessageHead head = readMessageHead(c.text);
    EXPECT_EQ(head.id.has_value(), c.idRead);
    // Only the start of the fault is compared, so any detail that follows it is left open.
    EXPECT_TRUE(head.fault.starts_with("command message cannot be read: " + c.fault)) << head.fault;
  }
}

TEST(CommandMessage, IdsAndDocumentsAreUnsignedIntegersOnly) {
  // The long number is 2^64, one above the largest id accepted below. A value of the wrong kind
  // leaves the id empty without setting a fault, so an empty fault does not prove that an id was
  // read.
  for (const std::string id : {"-1", "1.5", "1e3", "\"1\"", "18446744073709551616", "null"}) {
    const MessageHead head = readMessageHead(R"({"id":)" + id + "}");
    EXPECT_EQ(head.fault, "") << id;
    EXPECT_FALSE(head.id) << id;
  }
  EXPECT_EQ(readMessageHead(R"({"id":18446744073709551615})").id, UINT64_MAX);
}

TEST(CommandMessage, AMillionLevelsAreMeasuredNotFollowed) {
  const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
  const MessageHead head = readMessageHead(R"({"id":1,"cmd":"c","args":)" + deep + "}");
  EXPECT_EQ(head.fault, "");
  EXPECT_EQ(head.argsDepth, 1000000);
  // The size of 100 is far below the byte limit, so the depth alone causes this fault.
  EXPECT_EQ(boundsFault(100, head.argsDepth), "command arguments are nested deeper than 64 levels");
  // parseArguments refuses the depth itself and does not rely on the caller having asked
  // boundsFault first.
  EXPECT_THROW(parseArguments(deep), MessageError);
}

TEST(CommandMessage, BoundsAreFixed) {
  // Both limits are inclusive: a message of exactly the maximum size and depth passes.
  EXPECT_EQ(boundsFault(kMaxMessageBytes, kMaxArgumentDepth), std::nullopt);
  EXPECT_EQ(boundsFault(kMaxMessageBytes + 1, 1), "command message is larger than 4 MiB");
  // 63 arrays around one object make 64 levels, the deepest accepted; the extra pair of brackets
  // below makes 65.
  const std::string depth64 = std::string(63, '[') + "{}" + std::string(63, ']');
  EXPECT_NO_THROW(parseArguments(depth64));
  EXPECT_THROW(parseArguments("[" + depth64 + "]"), MessageError);
}

TEST(CommandMessage, LoneSurrogateEscapesBecomeReplacementCharacters) {
  // In the case with two high surrogates the first has no partner and is replaced, while the
  // second still pairs with the low one. In the case with a doubled backslash the escape is the
  // backslash itself, so "ud800" after it is plain text.
  const struct {
    std::string escaped, decoded;
  } cases[] = {
      {R"(\ud800)", "\ufffd"},           {R"(\udfff x)", "\ufffd x"},
      {R"(\ud83d\ude00)", "\U0001F600"}, {R"(\ud83d\ud83d\ude00)", "\ufffd\U0001F600"},
      {R"(\\ud800)", "\\ud800"},         {R"(\u00e9)", "\u00e9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escaped);
    const auto args = parseArguments(R"({"s":")" + c.escaped + R"("})");
    EXPECT_EQ(args.at("s"), c.decoded);
    // The head reader has to decode the command just as parseArguments decodes strings.
    EXPECT_EQ(readMessageHead(R"({"cmd":")" + c.escaped + R"("})").command, c.decoded);
  }
}

}  // namespace
}  // namespace windowshell
