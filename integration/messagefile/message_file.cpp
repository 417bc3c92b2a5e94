#include "integration/messagefile/message_file.h"

#include <nlohmann/json.hpp>

#include "platform/text/utf8.h"

namespace messagefile {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\n\f\v";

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

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string> fromLines(std::string_view text) {
  std::vector<std::string> texts;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const auto line = trimmed(text.substr(0, end));
    if (!line.empty()) texts.emplace_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return texts;
}

// The stored list: an array of records, each with a string `text`.
std::vector<std::string> fromStoredList(const nlohmann::json& list) {
  const ImportError wrongShape("Ce fichier n'a pas la forme d'une liste de messages.");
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
    throw ImportError("Ce fichier est trop volumineux : 1 Mo au plus.");
  }
  if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    bytes.remove_prefix(kByteOrderMark.size());
  }
  if (looksBinary(bytes)) throw ImportError("Ce fichier n'est pas un fichier texte.");
  if (!text::isUtf8(bytes)) throw ImportError("Ce fichier n'est pas un texte en UTF-8.");

  const auto body = trimmed(bytes);
  if (!body.empty() && (body.front() == '[' || body.front() == '{')) {
    // A line of text may begin with a bracket too: only text that parses as JSON is taken for
    // the stored list, and then it must have its shape.
    auto list = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!list.is_discarded()) {
      auto texts = fromStoredList(list);
      if (texts.empty()) throw ImportError("Ce fichier ne contient aucun message.");
      return texts;
    }
  }
  auto texts = fromLines(bytes);
  if (texts.empty()) throw ImportError("Ce fichier ne contient aucun message.");
  return texts;
}

}  // namespace messagefile
