/*
 * Reads a command message in two stages, so that refusing a call costs little. readMessageHead
 * walks the text once with a Reader and decodes the short members, but of the arguments it notes
 * just the raw span and the nesting depth. boundsFault judges size and depth from those figures,
 * and parseArguments builds the JSON once the caller accepts the call. The span points into the
 * text that was passed in, so that text must outlive the MessageHead.
 */
#include "windowshell/command_message.h"

#include <algorithm>
#include <array>

namespace windowshell {
namespace {

using nlohmann::json;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Covers the characters of numbers and of true, false and null. It is looser than JSON: skipValue
// also passes a token such as `1x`, which for arguments is left to the real parser to reject.
bool isScalarChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
         c == '+' || c == '.';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
int escapedUnit(std::string_view text, std::size_t at) {
  // The length is tested first because `at` may lie beyond the text, as when the caller looks for
  // a second escape behind the last one.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// JSON text with every escape of a lone surrogate replaced by the escape of U+FFFD. Backslashes
// occur only inside strings, so pairs can be walked without tracking where strings are.
std::string withoutLoneSurrogates(std::string_view text) {
  std::string out;
  // The result is as long as the input, since a replacement escape has the same six characters as
  // the one it replaces.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A lone backslash at the very end is copied unchanged and left for the parser to reject.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i++];
      continue;
    }
    const int unit = escapedUnit(text, i);
    const bool high = unit >= 0xd800 && unit <= 0xdbff;
    const bool low = unit >= 0xdc00 && unit <= 0xdfff;
    if (high) {
      const int next = escapedUnit(text, i + 6);
      if (next >= 0xdc00 && next <= 0xdfff) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
    }
    if (high || low) {
      out += "\\ufffd";
      i += 6;
    } else {
      out.append(text.substr(i, 2));
      i += 2;
    }
  }
  return out;
}

// A cursor over text it does not own. The spans it returns are views into that text, and its
// methods share one position, so the order in which they are called decides what they read.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::size_t position() const { return pos_; }
  std::string_view since(std::size_t start) const { return text_.substr(start, pos_ - start); }
  bool atEnd() {
    skipSpace();
    return pos_ == text_.size();
  }
  char peek() {
    skipSpace();
    // The end of the text reads as '\0', which matches none of the characters the callers ask for,
    // so they need no separate end test.
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  bool consume(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }

  // The raw text of one string, quotes included, or nothing when it does not end.
  std::optional<std::string_view> stringSpan() {
    if (peek() != '"') return std::nullopt;
    const std::size_t start = pos_++;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return text_.substr(start, pos_ - start);
      // Steps over the escaped character, so that `\"` does not end the string and `\\` does not
      // escape the quote behind it.
      if (c == '\\') ++pos_;
    }
    return std::nullopt;
  }

  std::optional<std::string> string() {
    const auto span = stringSpan();
    if (!span) return std::nullopt;
    // With exceptions switched off, a bad escape or a raw control character gives a discarded
    // value, which the is_string test turns into nothing.
    const json value = json::parse(withoutLoneSurrogates(*span), nullptr, false);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
  }

  // An unsigned integer, or nothing when the value is another number or not a number; the
  // value is consumed either way.
  std::optional<std::uint64_t> unsignedInteger() {
    const std::size_t start = (skipSpace(), pos_);
    std::uint64_t value = 0;
    bool overflow = false;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      const auto digit = static_cast<std::uint64_t>(text_[pos_++] - '0');
      // Tested before multiplying, as unsigned arithmetic would wrap silently. After
      // 1844674407370955161 a digit 5 still fits and gives UINT64_MAX; for a digit 6 the limit
      // drops to 1844674407370955160 and the number is marked as too large.
      if (value > (UINT64_MAX - digit) / 10) overflow = true;
      value = value * 10 + digit;
    }
    // The digits must be the whole token: `12.5` and `1e3` stop at a character that continues the
    // number, and `-1` has no leading digit.
    const bool integer = pos_ > start && (pos_ == text_.size() || !isScalarChar(text_[pos_]));
    // Goes back to let skipValue consume the value whatever its type, so that after `"id": "x"`
    // the reader stands behind the string, with the id left empty.
    pos_ = start;
    if (!skipValue()) return std::nullopt;
    if (!integer || overflow) return std::nullopt;
    return value;
  }

  // Steps over one value without building it. Returns its depth of nesting (0 for a scalar),
  // or nothing when the value does not end. Brackets are counted, not matched: the arguments
  // are parsed properly before any command sees them.
  std::optional<int> skipValue() {
    const char first = peek();
    if (first == '"') return stringSpan() ? std::optional<int>(0) : std::nullopt;
    if (first != '{' && first != '[') {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && isScalarChar(text_[pos_])) ++pos_;
      return pos_ > start ? std::optional<int>(0) : std::nullopt;
    }
    int depth = 0, deepest = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // Strings are passed whole, since brackets inside them must not change the depth.
      if (c == '"') {
        if (!stringSpan()) return std::nullopt;
        continue;
      }
      ++pos_;
      if (c == '{' || c == '[') {
        // Records the deepest level reached: in `{"a":[1,2]}` the brace makes 1 and the bracket 2,
        // so 2 is returned when the depth is back at 0.
        deepest = std::max(deepest, ++depth);
      } else if (c == '}' || c == ']') {
        if (--depth == 0) return deepest;
      }
    }
    return std::nullopt;
  }

 private:
  void skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// kOther must stay last: its value is the size of `seen` in readMessageHead, which gives each
// known member one slot.
enum Member { kKey, kDocument, kId, kCommand, kArgs, kOther };

Member memberOf(const std::string& name) {
  if (name == "key") return kKey;
  if (name == "doc") return kDocument;
  if (name == "id") return kId;
  if (name == "cmd") return kCommand;
  if (name == "args") return kArgs;
  return kOther;
}

// Reads the value of one member into `head`; false when the value does not end.
bool readMember(Reader& reader, Member member, MessageHead& head) {
  switch (member) {
    case kKey:
    case kCommand: {
      auto& target = member == kKey ? head.key : head.command;
      // A value of the wrong type is skipped and leaves the member empty; a string that cannot be
      // decoded makes the whole message unreadable.
      if (reader.peek() != '"') return reader.skipValue().has_value();
      target = reader.string();
      return target.has_value();
    }
    case kDocument:
      head.document = reader.unsignedInteger();
      return true;
    case kId:
      head.id = reader.unsignedInteger();
      return true;
    case kArgs: {
      // peek is called for its side effect of skipping space, so that the span starts at the value
      // itself.
      const std::size_t start = (reader.peek(), reader.position());
      const auto depth = reader.skipValue();
      if (!depth) return false;
      head.args = reader.since(start);
      head.argsDepth = *depth;
      return true;
    }
    case kOther:
      return reader.skipValue().has_value();
  }
  return false;
}

}  // namespace

MessageHead readMessageHead(std::string_view text) {
  MessageHead head;
  Reader reader(text);
  const auto fail = [&](const std::string& why) {
    head.fault =
        "command message cannot be read: " + why + " at byte " + std::to_string(reader.position());
    return head;
  };
  if (!reader.consume('{')) return fail("not a JSON object");
  std::array<bool, kOther> seen{};
  if (!reader.consume('}')) {
    // Each comma must be followed by another member, so `{"id":1,}` fails with "expected a member
    // name".
    do {
      const auto name = reader.string();
      if (!name) return fail("expected a member name");
      if (!reader.consume(':')) return fail("expected \":\"");
      const Member member = memberOf(*name);
      if (member != kOther) {
        // A second value for a known member is refused before it is read, so it cannot replace the
        // first. Unknown members may repeat.
        if (seen[member]) return fail("member \"" + *name + "\" given twice");
        seen[member] = true;
      }
      if (!readMember(reader, member, head)) return fail("value of \"" + *name + "\" unreadable");
    } while (reader.consume(','));
    if (!reader.consume('}')) return fail("expected \",\" or \"}\"");
  }
  if (!reader.atEnd()) return fail("text after the message");
  return head;
}

nlohmann::json parseArguments(std::string_view args) {
  const auto bounded = [](int depth, json::parse_event_t event, json&) {
    const bool opens =
        event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    // The parser reports the depth before entering the new level, starting at 0. The 64th level
    // therefore arrives as 63 and passes, and the 65th arrives as 64 and throws. MessageError is
    // not a json::exception, so it leaves the catch below untouched.
    if (opens && depth >= kMaxArgumentDepth) {
      throw MessageError("command arguments are nested deeper than " +
                         std::to_string(kMaxArgumentDepth) + " levels");
    }
    return true;
  };
  try {
    return json::parse(withoutLoneSurrogates(args), bounded);
  } catch (const json::exception& e) {
    throw MessageError(std::string("command arguments are not valid JSON: ") + e.what());
  }
}

std::optional<std::string> boundsFault(std::size_t messageBytes, int argsDepth) {
  // The limits themselves are allowed: 4194304 bytes pass and one more is refused, just as 64
  // levels pass and 65 do not.
  if (messageBytes > kMaxMessageBytes) {
    return "command message is larger than " + std::to_string(kMaxMessageBytes / (1024 * 1024)) +
           " MiB";
  }
  if (argsDepth > kMaxArgumentDepth) {
    return "command arguments are nested deeper than " + std::to_string(kMaxArgumentDepth) +
           " levels";
  }
  return std::nullopt;
}

}  // namespace windowshell
