#include "integration/messagefile/message_file.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "text/utf8.h"

namespace messagefile {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What is dropped at both ends of a message: Unicode white space and the invisible marks that
// editors leave (byte-order mark, zero-width space, direction marks, word joiner). The control
// page trims the same set before it compares texts.
bool isEdgeBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         c == 0x180E || (c >= 0x2000 && c <= 0x200B) || c == 0x200E || c == 0x200F || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

// The code point that starts at `at` of well-formed UTF-8, and its length in bytes.
std::pair<char32_t, std::size_t> codePointAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (byte(i) & 0x3F);
  return {c, length};
}

// Text files hold no control characters but tabs and line ends.
bool looksBinary(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || byte == 0x7F) {
      return true;
    }
  }
  return false;
}

// `text` (well-formed UTF-8) without its edge blanks.
std::string_view trimmed(std::string_view text) {
  while (!text.empty()) {
    const auto [c, length] = codePointAt(text, 0);
    if (!isEdgeBlank(c)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!isEdgeBlank(codePointAt(text, start).first)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// Lines end with LF, CRLF or a lone CR, as the systems' editors write them.
std::vector<std::string> fromLines(std::string_view text) {
  std::vector<std::string> texts;
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    const auto line = trimmed(text.substr(0, end));
    if (!line.empty()) texts.emplace_back(line);
    if (end == std::string_view::npos) break;
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return texts;
}

// The stored list: an array of records, each with a string `text`.
std::vector<std::string> fromStoredList(const nlohmann::json& list) {
  const ImportError wrongShape("file.import.notAList",
                               "Ce fichier n'a pas la forme d'une liste de messages.");
  if (!list.is_array()) throw wrongShape;
  std::vector<std::string> texts;
  for (const auto& record : list) {
    if (!record.is_object() || !record.contains("text") || !record["text"].is_string()) {
      throw wrongShape;
    }
    const auto text = trimmed(record["text"].get_ref<const std::string&>());
    if (!text.empty()) texts.emplace_back(text);
  }
  return texts;
}

}  // namespace

std::string exportedText(const std::vector<std::string>& texts) {
  std::string out;
  for (std::string text : texts) {
    for (char& c : text) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    out += text;
    out += '\n';
  }
  return out;
}

std::vector<std::string> importedTexts(std::string_view bytes) {
  if (bytes.size() > kMaxImportBytes) {
    throw ImportError("file.import.tooLarge", "Ce fichier est trop volumineux : 1 Mo au plus.");
  }
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  if (looksBinary(bytes))
    throw ImportError("file.import.notText", "Ce fichier n'est pas un fichier texte.");
  if (!text::isUtf8(bytes))
    throw ImportError("file.import.notUtf8", "Ce fichier n'est pas un texte en UTF-8.");

  const auto body = trimmed(bytes);  // checked UTF-8 by now
  if (!body.empty() && (body.front() == '[' || body.front() == '{')) {
    // A line of text may begin with a bracket too: only text that parses as JSON is taken for
    // the stored list, and then it must have its shape.
    auto list = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!list.is_discarded()) {
      auto texts = fromStoredList(list);
      if (texts.empty())
        throw ImportError("file.import.empty", "Ce fichier ne contient aucun message.");
      return texts;
    }
  }
  auto texts = fromLines(bytes);
  if (texts.empty())
    throw ImportError("file.import.empty", "Ce fichier ne contient aucun message.");
  return texts;
}

}  // namespace messagefile
