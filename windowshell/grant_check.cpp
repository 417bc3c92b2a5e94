/*
 * Decides whether a page call or a URL is permitted by comparing it with configured patterns. Both
 * checks rest on the same glob matcher and refuse when nothing matches, so empty lists permit
 * nothing.
 */
#include "windowshell/grant_check.h"

#include <algorithm>

namespace windowshell {

bool matchesPattern(std::string_view pattern, std::string_view text) {
  // Iterative glob with backtracking to the last "*".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  // "a*bc" on "abbc": the star first takes nothing, "b" matches, then "c" meets the second "b".
  // The star takes one more character, matching resumes at the second "b", and "bc" fits.
  while (t < text.size()) {
    // Tested before the literal comparison, so a "*" in the pattern is a wildcard even where the
    // text has a "*" too.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over after the text has ended means no match; trailing stars were skipped because
  // they may stand for nothing.
  return p == pattern.size();
}

const config::Grant* findGrant(const config::Grants& grants, std::string_view command,
                               std::string_view windowLabel, std::string_view webviewLabel,
                               config::OriginContext origin) {
  const auto matchesAny = [](const std::vector<std::string>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& pattern) { return matchesPattern(pattern, label); });
  };
  for (const auto& grant : grants.grants) {
    // Command and origin context are compared exactly; patterns apply to labels alone.
    if (grant.command != command || grant.context != origin) continue;
    if (matchesAny(grant.windows, windowLabel) || matchesAny(grant.webviews, webviewLabel)) {
      // Points into `grants`, so it is valid only as long as that list is unchanged.
      return &grant;
    }
  }
  return nullptr;
}

std::string notAllowedText(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

bool urlInScope(const config::Scope& scope, std::string_view url) {
  const auto matches = [&](const std::string& pattern) { return matchesPattern(pattern, url); };
  // A matching deny pattern wins over any number of matching allow patterns.
  return std::any_of(scope.allowUrls.begin(), scope.allowUrls.end(), matches) &&
         std::none_of(scope.denyUrls.begin(), scope.denyUrls.end(), matches);
}

}  // namespace windowshell
