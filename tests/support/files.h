// Reading the files that a test's subject wrote or that it reads.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The whole file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// The lines of `text`, without their line ends.
std::vector<std::string> lines(const std::string& text);

}  // namespace testsupport
