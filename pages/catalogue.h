// The language catalogues packed with the pages (pages/lang/<code>.json): the same texts the
// pages show, read by the native side for its own (tray, field menu, file dialogs, boxes, help).
// French is the reference: a key a catalogue lacks is taken from it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pages {

inline constexpr std::string_view kReferenceLanguage = "fr";
// Never offered to users: the reference's texts made 40 % longer, in brackets, to find what a
// longer language would push out of its place. Tests and builds ask for it.
inline constexpr std::string_view kPseudoLanguage = "qps";

// The codes of the packed catalogues, in order ("en", "fr").
std::vector<std::string> catalogueLanguages();

using TextParams = std::map<std::string, std::string>;

class Catalogue {
 public:
  // The catalogue of `code` (or the pseudo-language); throws std::out_of_range when there is none.
  explicit Catalogue(std::string_view code);

  const std::string& language() const { return language_; }
  // The text of `key` with each {name} replaced by params' value; a plural text's "other" form.
  // The reference's text when this catalogue lacks the key, the key itself when both do.
  std::string text(std::string_view key, const TextParams& params = {}) const;

 private:
  std::string language_;
  nlohmann::json texts_;
  nlohmann::json reference_;
};

// Replaces each {name} of `pattern` with params' value; unknown names stay as they are.
std::string fillPlaceholders(std::string_view pattern, const TextParams& params);

}  // namespace pages
