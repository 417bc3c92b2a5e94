// Starting Windows programs from the test programs run under Wine.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace testsupport {

std::string utf8(const std::filesystem::path& path);

// Starts `program` with `parameters` (already quoted for its command line); the caller owns the
// process handle. Throws std::runtime_error when it cannot start.
HANDLE startProgram(const std::filesystem::path& program, const std::wstring& parameters);

// Runs `program` to its end (within two minutes) and returns its exit code.
DWORD runProgram(const std::filesystem::path& program, const std::wstring& parameters);

}  // namespace testsupport
