// Small helpers of the test programs run under Wine: files, processes and waiting.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace wine_support {

// The whole file, or "" when it cannot be read.
std::string readFile(const std::filesystem::path& path);
std::vector<std::string> lines(const std::string& text);
std::string utf8(const std::filesystem::path& path);

// Polls `condition` until it holds or the deadline passes; returns its last value.
bool waitUntil(const std::function<bool()>& condition, int seconds = 60);

// Starts `program` with `parameters` (already quoted for its command line); the caller owns the
// process handle. Throws std::runtime_error when it cannot start.
HANDLE startProgram(const std::filesystem::path& program, const std::wstring& parameters);

// Runs `program` to its end (within two minutes) and returns its exit code.
DWORD runProgram(const std::filesystem::path& program, const std::wstring& parameters);

}  // namespace wine_support
