/*
 * Reads a file whole and splits text into lines.
 */
#include "tests/support/files.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // When the file did not open, this insertion fails and leaves `text` empty.
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // Empty lines are kept and a final line end adds none: `a\n\nb\n` gives `a`, an empty line and
  // `b`.
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace testsupport
