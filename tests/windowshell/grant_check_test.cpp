/*
 * Tests the permission decisions for page commands and for opening links. matchesPattern is tried
 * alone on literal text and stars; findGrant and urlInScope are then run against the grants that
 * config::buildGrants returns, so a change to that configuration can fail these cases too.
 */
#include <gtest/gtest.h>

#include "windowshell/grant_check.h"

namespace {

using config::OriginContext;

TEST(GrantCheck, PatternsMatchWholeTextWithStarWildcards) {
  // A star may stand for no characters, as in "m*n" against "mn", and the pattern must cover the
  // text to its end: "a*b*c" fails on "aXbYc!" because of the last character.
  const struct {
    std::string pattern, text;
    bool matches;
  } cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "anything", true},
      {"ma*", "main", true},
      {"*in", "main", true},
      {"m*n", "mn", true},
      {"m*n", "mxn?", false},
      {"https://*", "https://a", true},
      {"https://*", "https:/a", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYc!", false},
      {"**", "x", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowshell::matchesPattern(c.pattern, c.text), c.matches)
        << c.pattern << " vs " << c.text;
  }
}

TEST(GrantCheck, FindsGrantsByCommandWindowAndOrigin) {
  const config::Grants grants = config::buildGrants();
  // The two updater rows differ only in origin, which shows that a local grant does not extend to
  // remote content. The rows with a trailing space, a missing "plugin:" and a capital M show that
  // names are compared exactly, without trimming or case folding.
  const struct {
    std::string command, window;
    OriginContext origin;
    bool granted;
  } cases[] = {
      {"plugin:event|listen", "overlay", OriginContext::Local, true},
      {"plugin:event|emit_to", "main", OriginContext::Local, true},
      {"plugin:autostart|enable", "overlay", OriginContext::Local, true},
      {"plugin:updater|check", "main", OriginContext::Local, true},
      {"plugin:updater|check", "main", OriginContext::Remote, false},
      {"plugin:event|listen", "other", OriginContext::Local, false},
      {"plugin:event|listen", "Main", OriginContext::Local, false},
      {"plugin:window|show", "main", OriginContext::Local, false},
      {"plugin:window|set_ignore_cursor_events", "overlay", OriginContext::Local, false},
      {"plugin:event|listen ", "main", OriginContext::Local, false},
      {"event|listen", "main", OriginContext::Local, false},
  };
  for (const auto& c : cases) {
    // The same name fills both name arguments, so cases where the two differ are not covered here.
    EXPECT_EQ(windowshell::findGrant(grants, c.command, c.window, c.window, c.origin) != nullptr,
              c.granted)
        << c.command << " from " << c.window;
  }
  EXPECT_EQ(windowshell::notAllowedText("plugin:window|show"),
            "Command plugin:window|show not allowed by ACL");
}

TEST(GrantCheck, OpenerScopeAllowsOnlyItsFourSchemes) {
  const config::Grants grants = config::buildGrants();
  const config::Scope& scope = *grants.scopeOf("opener");
  // The address is matched as written: a capitalised scheme or a leading space is enough to refuse
  // it.
  const struct {
    std::string url;
    bool allowed;
  } cases[] = {{"https://example.org", true},
               {"http://x", true},
               {"mailto:a@b.c", true},
               {"tel:123", true},
               {"file:///etc", false},
               {"HTTPS://x", false},
               {"javascript:1", false},
               {" https://x", false},
               {"", false}};
  for (const auto& c : cases) EXPECT_EQ(windowshell::urlInScope(scope, c.url), c.allowed) << c.url;
  // The deny rule is added to a copy, which leaves the scope inside the grants unchanged.
  config::Scope denying = scope;
  denying.denyUrls = {"https://blocked.example/*"};
  // The https scheme alone would allow this address, as the next check shows for another host, so
  // a deny match outweighs an allow match.
  EXPECT_FALSE(windowshell::urlInScope(denying, "https://blocked.example/a"));
  EXPECT_TRUE(windowshell::urlInScope(denying, "https://fine.example/a"));
}

}  // namespace
