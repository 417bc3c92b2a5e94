// The message list as a file the user keeps: one message per line, UTF-8.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace messagefile {

inline constexpr std::size_t kMaxImportBytes = 1024 * 1024;

// A file that cannot be imported; what() is the French text the page shows.
class ImportError : public std::runtime_error {
 public:
  // `key` names the text in the language catalogues (pages/lang); what() is the French one.
  ImportError(const char* key, const std::string& french) : std::runtime_error(french), key_(key) {}
  const char* key() const { return key_; }

 private:
  const char* key_;
};

// The texts in list order, one a line. A line break inside a text would split it in two at the
// next import, so it becomes a space.
std::string exportedText(const std::vector<std::string>& texts);

// The messages of an imported file, in file order: one a line (lines end with LF, CRLF or a lone
// CR), Unicode white space and invisible marks at both ends and blank lines dropped, or the stored
// list's own JSON form. Throws ImportError for a file that is too large, not UTF-8, binary, of
// another shape or without a message.
std::vector<std::string> importedTexts(std::string_view bytes);

}  // namespace messagefile
