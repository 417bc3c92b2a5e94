// What a file is, from the bytes it starts with: the tables of formats stay with their users,
// the matching is done here.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace text {

// Bytes that mark a format, `offset` bytes into the content.
struct Magic {
  std::string_view bytes;
  std::size_t offset = 0;
};

constexpr bool hasMagic(std::string_view content, const Magic& magic) {
  return content.size() >= magic.offset + magic.bytes.size() &&
         content.substr(magic.offset, magic.bytes.size()) == magic.bytes;
}

template <typename Value>
struct MagicEntry {
  Magic magic;
  Value value;
};

// The value of the first entry, in the table's order, whose magic the content carries.
template <typename Table>
constexpr auto sniff(std::string_view content, const Table& table)
    -> std::optional<decltype(std::begin(table)->value)> {
  for (const auto& entry : table) {
    if (hasMagic(content, entry.magic)) return entry.value;
  }
  return std::nullopt;
}

}  // namespace text
