/*
 * Reads language catalogues out of the packaged files and looks texts up in them. A Catalogue
 * parses its own JSON and the reference's once, at construction; each lookup then picks a text,
 * fills its placeholders and, for the pseudo-language, lengthens the result.
 */
#include "pages/catalogue.h"

#include <algorithm>
#include <stdexcept>

#include "pages/assets.h"

namespace pages {
namespace {

constexpr std::string_view kPrefix = "/lang/";
constexpr std::string_view kSuffix = ".json";

nlohmann::json readCatalogue(std::string_view code) {
  const std::optional<std::string> bytes =
      fileByKey(std::string(kPrefix) + std::string(code) + std::string(kSuffix));
  if (!bytes) throw std::out_of_range("no catalogue for language " + std::string(code));
  return nlohmann::json::parse(*bytes);
}

// Code points, so that an accented letter lengthens as much as any other.
std::size_t codePoints(std::string_view text) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", two bytes long,
  // counts once.
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The 40 % is rounded up, so even a single letter gets one "~". "Ouvrir" has 6 code points: (24 +
// 9) / 10 gives 3, hence "[Ouvrir~~~]".
std::string pseudo(const std::string& text) {
  return "[" + text + std::string((codePoints(text) * 4 + 9) / 10, '~') + "]";
}

}  // namespace

std::vector<std::string> catalogueLanguages() {
  std::vector<std::string> codes;
  for (const Asset& asset : assetTable()) {
    const std::string_view key = asset.key;
    // The strict ">" leaves out "/lang/.json", whose code would be empty.
    if (key.size() > kPrefix.size() + kSuffix.size() && key.starts_with(kPrefix) &&
        key.ends_with(kSuffix)) {
      codes.emplace_back(key.substr(kPrefix.size(), key.size() - kPrefix.size() - kSuffix.size()));
    }
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

// The pseudo-language has no file of its own: its empty object sends every lookup to the
// reference. The reference itself must be packaged, or every construction throws.
Catalogue::Catalogue(std::string_view code)
    : language_(code),
      texts_(code == kPseudoLanguage ? nlohmann::json::object() : readCatalogue(code)),
      reference_(readCatalogue(kReferenceLanguage)) {}

std::string Catalogue::text(std::string_view key, const TextParams& params) const {
  const std::string name(key);
  const nlohmann::json* value = nullptr;
  // Tested first because operator[] on a const JSON object requires the key to exist.
  if (texts_.contains(name)) {
    value = &texts_[name];
  } else if (reference_.contains(name)) {
    value = &reference_[name];
  }
  if (!value) return name;
  // An object holds plural forms; one without "other" makes at() throw.
  const nlohmann::json& form = value->is_object() ? value->at("other") : *value;
  std::string text = fillPlaceholders(form.get<std::string>(), params);
  // Lengthened after filling, so the inserted values count towards the length too.
  return language_ == kPseudoLanguage ? pseudo(text) : text;
}

// Works in one pass from left to right, so braces inside an inserted value are not expanded. A "{"
// that is never closed ends the search, and the rest is copied unchanged.
std::string fillPlaceholders(std::string_view pattern, const TextParams& params) {
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const std::size_t open = pattern.find('{', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = pattern.find('}', open);
    if (close == std::string_view::npos) break;
    out.append(pattern.substr(i, open - i));
    const auto found = params.find(std::string(pattern.substr(open + 1, close - open - 1)));
    if (found != params.end()) {
      out += found->second;
    } else {
      out.append(pattern.substr(open, close - open + 1));
    }
    i = close + 1;
  }
  out.append(pattern.substr(i));
  return out;
}

}  // namespace pages
