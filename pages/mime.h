#pragma once

#include <string>
#include <string_view>

namespace pages {

// The MIME type of a served file: by content signature first, by the path's extension when the
// content says nothing (or only "text/plain"); ".svg" always goes by extension.
std::string mimeTypeFor(std::string_view path, std::string_view content);

std::string mimeTypeByExtension(std::string_view path);

// The type recognised from the first bytes, or "" when nothing is recognised.
std::string mimeTypeBySignature(std::string_view content);

}  // namespace pages
