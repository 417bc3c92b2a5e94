/*
 * Follows an update manifest from JSON text to the data shown to the page. readManifest parses and
 * checks the body, platformKeys lists the names a build may go by, chooseEntry uses them or an
 * explicit target to pick a download, and updateMetadata turns the manifest into JSON. Failures
 * are told apart by exception type: text that isn't JSON, a manifest with bad content, and a sound
 * manifest with no entry for this build. Manifests are written inline, so no test needs a server
 * or a file.
 */
#include "integration/updater/manifest.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

// The nsis build has two candidate keys, windows-x86_64-nsis and windows-x86_64, while a build
// with no installer kind has just its plain one. The fallback cases below rely on that difference.
const BuildFacts kWindows{"windows", "x86_64", InstallerKind::nsis};
const BuildFacts kLinux{"linux", "x86_64", InstallerKind::none};

// Stands for the three ways readManifest can end: a normal return, NotJsonError or
// InvalidManifestError.
enum class Outcome { ok, notJson, invalid };

// Syntax is judged before content, so a repeated version in broken JSON is still notJson.
// Lowercase v's are stripped from the front: vvv1.2.0 reads as 1.2.0, vv leaves nothing and fails,
// and V1.2.0 is refused. name is another spelling of version, so giving both is a duplicate. With
// a platforms object the top-level url is not looked at, even when it is 7, but a null platforms
// counts as absent. An incomplete entry for another system spoils the whole manifest. Repeated
// fields are errors in the manifest and its entries, not inside unknown fields.
TEST(ManifestTest, ReadsOrRejects) {
  struct Case {
    const char* label;
    const char* body;
    Outcome outcome;
    const char* versionOrError;  // the version read, or the exact error ("" when any text goes)
  } cases[] = {
      {"flat", R"({"version":"1.2.0","url":"https://h/a.exe","signature":"c2ln"})", Outcome::ok,
       "1.2.0"},
      {"leading v", R"({"version":"v1.2.0","url":"https://h/a","signature":"s"})", Outcome::ok,
       "1.2.0"},
      {"many leading v", R"({"version":"vvv1.2.0","url":"https://h/a","signature":"s"})",
       Outcome::ok, "1.2.0"},
      {"name", R"({"name":"1.2.0","url":"https://h/a","signature":"s"})", Outcome::ok, "1.2.0"},
      {"build metadata", R"({"version":"1.0.0+2","url":"https://h/a","signature":"s"})",
       Outcome::ok, "1.0.0+2"},
      {"per-platform",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"s"},
          "linux-x86_64":{"url":"https://h/l","signature":"t"}}})",
       Outcome::ok, "1.2.0"},
      {"per-platform ignores top-level url",
       R"({"version":"1.2.0","url":7,"platforms":{"linux-x86_64":{"url":"https://h/l","signature":"t"}}})",
       Outcome::ok, "1.2.0"},
      {"unknown fields kept", R"({"version":"1.2.0","url":"https://h/a","signature":"s","x":[1]})",
       Outcome::ok, "1.2.0"},
      {"duplicates inside unknown fields",
       R"({"version":"1.2.0","url":"https://h/a","signature":"s","x":{"a":1,"a":2}})", Outcome::ok,
       "1.2.0"},
      {"nulls for optional fields",
       R"({"version":"1.2.0","notes":null,"pub_date":null,"platforms":null,"url":"https://h/a","signature":"s"})",
       Outcome::ok, "1.2.0"},
      {"not JSON", "<html>hello</html>", Outcome::notJson, ""},
      {"truncated JSON", R"({"version":"1.2.0")", Outcome::notJson, ""},
      {"duplicate in broken JSON is still not JSON", R"({"version":"1","version":"2",)",
       Outcome::notJson, ""},
      {"empty body", "", Outcome::notJson, ""},
      {"number beyond double", R"({"version":"1.2.0","x":1e400})", Outcome::notJson, ""},
      {"not an object", R"(["1.2.0"])", Outcome::invalid, ""},
      {"name and version",
       R"({"name":"1.2.0","version":"1.2.0","url":"https://h/a","signature":"s"})",
       Outcome::invalid, "duplicate field `version`"},
      {"version twice",
       R"({"version":"1.2.0","version":"1.3.0","url":"https://h/a","signature":"s"})",
       Outcome::invalid, "duplicate field `version`"},
      {"url twice",
       R"({"version":"1.2.0","url":"https://h/a","url":"https://h/b","signature":"s"})",
       Outcome::invalid, "duplicate field `url`"},
      {"platform key twice is not a repeated field",
       R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://h/l","signature":"t"},
          "linux-x86_64":{"url":"https://h/m","signature":"t"}}})",
       Outcome::ok, "1.2.0"},
      {"entry field twice",
       R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://h/l","signature":"t","signature":"u"}}})",
       Outcome::invalid, "duplicate field `signature`"},
      {"no version", R"({"url":"https://h/a","signature":"s"})", Outcome::invalid, ""},
      {"version not a string", R"({"version":120,"url":"https://h/a","signature":"s"})",
       Outcome::invalid, ""},
      {"version not semantic", R"({"version":"1.2","url":"https://h/a","signature":"s"})",
       Outcome::invalid, ""},
      {"only v", R"({"version":"vv","url":"https://h/a","signature":"s"})", Outcome::invalid, ""},
      {"capital V", R"({"version":"V1.2.0","url":"https://h/a","signature":"s"})", Outcome::invalid,
       ""},
      {"flat without url", R"({"version":"1.2.0","signature":"s"})", Outcome::invalid,
       "the `url` field was not set on the updater response"},
      {"flat without signature", R"({"version":"1.2.0","url":"https://h/a"})", Outcome::invalid,
       "the `signature` field was not set on the updater response"},
      {"flat with relative url", R"({"version":"1.2.0","url":"/a.exe","signature":"s"})",
       Outcome::invalid, ""},
      {"bad pub_date",
       R"({"version":"1.2.0","pub_date":"yesterday","url":"https://h/a","signature":"s"})",
       Outcome::invalid, "invalid value for `pub_date`: the year is not 4 digits"},
      {"notes not a string",
       R"({"version":"1.2.0","notes":{},"url":"https://h/a","signature":"s"})", Outcome::invalid,
       ""},
      {"platforms not an object", R"({"version":"1.2.0","platforms":[]})", Outcome::invalid, ""},
      {"incomplete entry for another system",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"s"},
          "darwin-aarch64":{"url":"https://h/d"}}})",
       Outcome::invalid, ""},
      {"entry without url",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"signature":"s"}}})", Outcome::invalid,
       ""},
      {"entry not an object", R"({"version":"1.2.0","platforms":{"windows-x86_64":"https://h/w"}})",
       Outcome::invalid, ""},
      {"entry url relative",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"w.exe","signature":"s"}}})",
       Outcome::invalid, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      const Manifest m = readManifest(c.body);
      // Reaching this line means the body was accepted, so a case that expected an error fails
      // here. An exception of another type leaves the test body, which GoogleTest reports as a
      // failure.
      EXPECT_EQ(c.outcome, Outcome::ok);
      EXPECT_EQ(m.version.toString(), c.versionOrError);
    } catch (const NotJsonError&) {
      EXPECT_EQ(c.outcome, Outcome::notJson);
    } catch (const InvalidManifestError& e) {
      EXPECT_EQ(c.outcome, Outcome::invalid) << e.what();
      // An empty string leaves the wording open, so only the exception type is checked. For
      // notJson cases the text is never compared.
      if (*c.versionOrError) {
        EXPECT_STREQ(e.what(), c.versionOrError);
      }
    }
  }
}

// The JSON reader keeps the last entry of a platform key given twice, at the place of the first;
// the page's rawJson shows the same single entry.
TEST(ManifestTest, APlatformKeyGivenTwiceKeepsItsLastEntry) {
  // The first linux-x86_64 entry has no signature, which would make the manifest invalid if it
  // were checked. It passes because the later entry has replaced it.
  const Manifest m = readManifest(
      R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://h/first"},
          "windows-x86_64":{"url":"https://h/w","signature":"w"},
          "linux-x86_64":{"url":"https://h/last","signature":"l"}}})");
  const PlatformEntry entry = chooseEntry(m, platformKeys(kLinux), std::nullopt);
  EXPECT_EQ(entry.url, "https://h/last");
  EXPECT_EQ(entry.signature, "l");
  const auto& platforms = m.raw["platforms"];
  ASSERT_EQ(platforms.size(), 2u);
  // Being first shows that the surviving entry took the earlier position, ahead of windows-x86_64,
  // although its content came last.
  EXPECT_EQ(platforms.begin().key(), "linux-x86_64");
  EXPECT_EQ(platforms["linux-x86_64"]["url"], "https://h/last");
}

TEST(ManifestTest, RefusesDeepNestingWithoutBuildingIt) {
  const auto withNesting = [](std::size_t depth) {
    // The brackets are balanced, so the text is valid JSON and depth is the only reason to refuse
    // it.
    return R"({"version":"1.2.0","url":"https://h/a","signature":"s","x":)" +
           std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // The outer object is a level too: 63 arrays make 64 levels and pass, 64 make 65 and are
  // refused. The refusal is an InvalidManifestError, not NotJsonError, and a million levels must
  // end the same way instead of exhausting the stack.
  EXPECT_NO_THROW(readManifest(withNesting(63)));
  EXPECT_THROW(readManifest(withNesting(64)), InvalidManifestError);
  EXPECT_THROW(readManifest(withNesting(1000000)), InvalidManifestError);
}

// The order matters, because chooseEntry prefers earlier keys: the one naming the installer kind
// comes before the plain system and architecture.
TEST(ManifestTest, PlatformKeysForThisBuild) {
  EXPECT_EQ(platformKeys(kWindows),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(platformKeys(kLinux), (std::vector<std::string>{"linux-x86_64"}));
  EXPECT_EQ(platformKeys({"windows", "x86_64", InstallerKind::msi}).front(), "windows-x86_64-msi");
  EXPECT_EQ(platformKeys({"linux", "x86_64", InstallerKind::appimage}).front(),
            "linux-x86_64-appimage");
}

TEST(ManifestTest, InstallerKindNamesForUrls) {
  struct Case {
    InstallerKind kind;
    const char* name;
  } cases[] = {{InstallerKind::deb, "deb"},           {InstallerKind::rpm, "rpm"},
               {InstallerKind::appimage, "appimage"}, {InstallerKind::msi, "msi"},
               {InstallerKind::nsis, "nsis"},         {InstallerKind::none, "unknown"}};
  for (const auto& c : cases) EXPECT_EQ(installerKindName(c.kind), c.name);
}

// A flat manifest serves any build and ignores the target. With platforms, the build's keys are
// tried in order, so the nsis entry wins although windows-x86_64 is listed before it. A target
// replaces those keys instead of joining them: asking for custom fails even when windows-x86_64 is
// there. An empty platforms object still counts as present, so it passes readManifest without a
// url and fails only when an entry is chosen.
TEST(ManifestTest, ChoosesTheEntryForThisBuild) {
  // The message lists the keys that were tried, in their order, as a JSON-like array.
  const std::string kWinFallback =
      "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found "
      "in the response `platforms` object";
  struct Case {
    const char* label;
    const char* body;
    BuildFacts build;
    // An empty optional means the build's own keys are used.
    std::optional<std::string> target;
    std::string urlOrError;
  } cases[] = {
      {"flat applies to every build",
       R"({"version":"1.2.0","url":"https://h/a","signature":"s"})",
       kWindows,
       {},
       "https://h/a"},
      {"flat with a target", R"({"version":"1.2.0","url":"https://h/a","signature":"s"})", kLinux,
       "anything", "https://h/a"},
      {"installer kind key first",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://h/plain","signature":"s"},
          "windows-x86_64-nsis":{"url":"https://h/nsis","signature":"s"}}})",
       kWindows,
       {},
       "https://h/nsis"},
      {"only windows-x86_64",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"s"}}})",
       kWindows,
       {},
       "https://h/w"},
      {"only linux-x86_64 on windows",
       R"({"version":"0.1.0","platforms":{"linux-x86_64":{"url":"https://h/l","signature":"s"}}})",
       kWindows,
       {},
       kWinFallback},
      {"only linux-x86_64 on linux",
       R"({"version":"1.2.0","platforms":{"linux-x86_64":{"url":"https://h/l","signature":"s"}}})",
       kLinux,
       {},
       "https://h/l"},
      {"windows only on linux",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"s"}}})",
       kLinux,
       {},
       "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response `platforms` "
       "object"},
      {"target given",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"s"},
          "custom":{"url":"https://h/c","signature":"s"}}})",
       kWindows, "custom", "https://h/c"},
      {"target missing",
       R"({"version":"1.2.0","platforms":{"windows-x86_64":{"url":"https://h/w","signature":"s"}}})",
       kWindows, "custom",
       "the platform `custom` was not found in the response `platforms` object"},
      {"empty platforms", R"({"version":"1.2.0","platforms":{}})", kWindows, {}, kWinFallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Kept outside the try because all these manifests are valid; an error in reading them should
    // fail the test, not be taken for a missing entry.
    const Manifest m = readManifest(c.body);
    try {
      // If an entry is found where an error was expected, its url differs from the message and the
      // comparison fails.
      EXPECT_EQ(chooseEntry(m, platformKeys(c.build), c.target).url, c.urlOrError);
    } catch (const NoEntryError& e) {
      EXPECT_EQ(e.what(), c.urlOrError);
    }
  }
}

// Comparing the dumped text checks member order as well as values; z staying before a in extra
// shows that keys aren't sorted. The version loses its v and the date's .50 becomes .5 with the
// offset kept, while rawJson repeats both as they were received. The version came in as name, and
// rawJson keeps that spelling too.
TEST(ManifestTest, MetadataMembersInOrder) {
  const Manifest m = readManifest(
      R"({"name":"v1.3.0-rc.1+7","notes":"Fixes","pub_date":"2026-03-01T12:00:00.50+01:00",
          "url":"https://h/a","signature":"s","extra":{"z":1,"a":2}})");
  // The id and the current version are passed in by the caller, not read from the manifest.
  const auto meta = updateMetadata(4, "1.2.0", m);
  EXPECT_EQ(
      meta.dump(),
      R"({"rid":4,"currentVersion":"1.2.0","version":"1.3.0-rc.1+7",)"
      R"("date":"2026-03-01T12:00:00.5+01:00","body":"Fixes","rawJson":{"name":"v1.3.0-rc.1+7",)"
      R"("notes":"Fixes","pub_date":"2026-03-01T12:00:00.50+01:00","url":"https://h/a",)"
      R"("signature":"s","extra":{"z":1,"a":2}}})");
}

TEST(ManifestTest, MetadataWithoutDateOrNotes) {
  const Manifest m = readManifest(R"({"version":"2.0.0","url":"https://h/a","signature":"s"})");
  const auto meta = updateMetadata(1, "1.0.0", m);
  // at() throws for an absent key, so this asks for date and body to be there with null values,
  // not left out.
  EXPECT_TRUE(meta.at("date").is_null());
  EXPECT_TRUE(meta.at("body").is_null());
  EXPECT_EQ(meta.at("version"), "2.0.0");
}

}  // namespace
}  // namespace updater
