/*
 * Checks desktop entries in both directions: autostartEntry() turns a record into an entry's text,
 * and startsAtLogin() decides from such text whether it would start at login. Both work on
 * strings, so no files or environment are needed. The second must accept what the first writes.
 */
#include "integration/autostart/desktop_entry.h"

#include <gtest/gtest.h>

namespace autostart {
namespace {

// Cuts out the value of the Exec line, without the newline that ends it. In "A\nExec=/q\n" the
// match is at 1 and the next newline at 9, so 9 - 1 - 6 leaves the two characters "/q"; the 6
// covers the newline and "Exec=".
std::string execLine(const std::string& entry) {
  const auto at = entry.find("\nExec=");
  return entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
}

// Two escapes are stacked: quoting puts a backslash before a quote, backslash, dollar or backtick,
// then the entry format doubles each backslash. One backslash in the path thus ends as four. A
// newline becomes the two characters \n, as a raw one would end the line.
TEST(DesktopEntry, ExecQuotesThePathAsLaunchersReadIt) {
  const struct {
    std::string path;
    std::vector<std::string> arguments;
    std::string exec;
  } cases[] = {
      {"/opt/quilmara/quilmara", {}, R"("/opt/quilmara/quilmara")"},
      {"/opt/my apps/quilmara", {}, R"("/opt/my apps/quilmara")"},
      {R"(/opt/a"b/q)", {}, R"("/opt/a\\"b/q")"},
      {R"(/opt/a\b/q)", {}, R"("/opt/a\\\\b/q")"},
      {"/opt/$HOME/`id`", {}, R"("/opt/\\$HOME/\\`id\\`")"},
      {"/opt/100%/q", {}, R"("/opt/100%%/q")"},
      {"/opt/a\nb/q", {}, R"("/opt/a\nb/q")"},
      {"/opt/q", {"--hidden", "two words"}, R"("/opt/q" "--hidden" "two words")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(execLine(autostartEntry({"Quilmara", c.path, c.arguments})), c.exec) << c.path;
  }
}

TEST(DesktopEntry, OwnEntryStartsAtLogin) {
  const std::string entry = autostartEntry({"Quilmara", "/opt/q", {}});
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(entry.find("\nName=Quilmara\n"), std::string::npos);
  EXPECT_TRUE(startsAtLogin(entry));
}

// False has three causes here: a valid entry that is switched off, text that breaks the format,
// and a required key that is missing or empty. Hidden and the second Exec in the action group
// change nothing, since they belong to another group.
TEST(DesktopEntry, StartsAtLoginOnlyWhenValidAndSwitchedOn) {
  const std::string head = "[Desktop Entry]\nType=Application\nName=Quilmara\nExec=/opt/q\n";
  const struct {
    std::string content;
    bool starts;
  } cases[] = {
      {head, true},
      {head + "Hidden=true\n", false},
      {head + "Hidden=false\n", true},
      {head + "X-GNOME-Autostart-enabled=false\n", false},
      {head + "X-GNOME-Autostart-enabled=true\n", true},
      {"# written by hand\n\n" + head + "Name[fr]=Quilmara\n", true},
      {"[Desktop Entry]\r\nType=Application\r\nName=Q\r\nExec=/opt/q\r\nHidden=true\r\n", false},
      {"[Desktop Entry]\nType = Application\nName= Q\nExec =/opt/q\n", true},
      {head + "[Desktop Action quit]\nName=Quit\nExec=/opt/q --quit\nHidden=true\n", true},
      {"", false},
      {"Type=Application\n" + head, false},               // a key before any group
      {"[Other]\nA=b\n" + head, false},                   // not the first group
      {head + "[Desktop Entry]\nHidden=false\n", false},  // group twice
      {head + "Exec=/opt/other\n", false},                // key twice
      {head + "just words\n", false},
      {head + "Bad_Key=1\n", false},
      {head + "[broken\n", false},
      {"[Desktop Entry]\nType=Link\nName=Q\nURL=https://example.invalid/\n", false},
      {"[Desktop Entry]\nType=Application\nName=Q\n", false},       // nothing to start
      {"[Desktop Entry]\nType=Application\nExec=/opt/q\n", false},  // no name
      {"[Desktop Entry]\nType=Application\nName=Q\nExec=\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(startsAtLogin(c.content), c.starts) << c.content;
}

}  // namespace
}  // namespace autostart
