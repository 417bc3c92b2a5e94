// The packaged page files, stored Brotli-compressed in the executable.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pages {

struct Asset {
  const char* key;  // "/index.html", "/assets/...", "/fonts/..."
  const unsigned char* compressed;
  std::size_t compressedSize;
};

// Generated at build time.
const std::vector<Asset>& assetTable();

// The stored bytes, decompressed. Throws when they are not valid Brotli.
std::string decompress(const Asset& asset);

// The decompressed bytes of the file under `key`, decoded anew at every call; nothing when the
// key is not packaged.
std::optional<std::string> fileByKey(std::string_view key);

}  // namespace pages
