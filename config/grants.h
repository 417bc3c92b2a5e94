// Which commands the pages may call. One set of grants applies to both windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

enum class OriginContext { Local, Remote };

struct Grant {
  std::string command;                // "plugin:<facility>|<command>"
  std::vector<std::string> windows;   // label patterns, "*" is a wildcard
  std::vector<std::string> webviews;  // label patterns
  OriginContext context = OriginContext::Local;
};

// Allow and deny lists of URL patterns that apply to every command of one facility.
struct Scope {
  std::string facility;
  std::vector<std::string> allowUrls;
  std::vector<std::string> denyUrls;
};

struct Grants {
  std::vector<Grant> grants;
  std::vector<Scope> scopes;

  const Scope* scopeOf(std::string_view facility) const;
};

Grants buildGrants();

}  // namespace config
