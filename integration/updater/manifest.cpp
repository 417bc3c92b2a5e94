/*
 * Parses an update manifest, checks it and picks the download for this build. readManifest runs
 * the body through Scanner first, then builds the JSON tree and reads version, notes, date and
 * either the `platforms` map or the flat top-level entry. chooseEntry later looks up the result
 * with the keys from platformKeys, and updateMetadata writes it out again together with the raw
 * document. Text that is not JSON raises NotJsonError, a document with wrong content
 * InvalidManifestError, and a missing platform NoEntryError.
 */
#include "integration/updater/manifest.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace updater {
namespace {

using Json = nlohmann::ordered_json;

// Nesting a manifest never needs; deeper documents are refused before a tree is built, since
// copying and writing out a tree recurses once per level.
constexpr std::size_t kMaxDepth = 64;

// A first pass over the body with the SAX interface: finds syntax errors, refuses deep nesting and
// remembers whether a field repeats inside the manifest or a platform entry. A platform key given
// twice is no repeated field: the JSON reader keeps the last entry under it. The manifest is
// judged only once the body has proved to be JSON.
class Scanner {
 public:
  // Returning true lets the parser go on and false stops it. Plain values neither nest nor carry
  // keys, so they pass.
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  // The role is worked out before the push, while the last frame is still the parent.
  bool start_object(std::size_t) { return push(roleOfNewObject()); }
  bool start_array(std::size_t) { return push(Role::other); }
  bool end_object() { return pop(); }
  bool end_array() { return pop(); }
  bool key(std::string& key) {
    // A key only occurs inside an object, whose start has pushed a frame, so frames_ is not empty
    // here.
    onKey(frames_.back(), key);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    syntaxError_ = e.what();
    return false;
  }

  const std::string& syntaxError() const { return syntaxError_; }
  bool tooDeep() const { return tooDeep_; }
  const std::string& duplicate() const { return duplicate_; }

 private:
  enum class Role { manifest, platforms, entry, other };
  // One open object or array. lastKey names the member whose value comes next, which decides the
  // role of an object opened under it.
  struct Frame {
    Role role;
    std::set<std::string> keys;
    std::string lastKey;
  };

  bool push(Role role) {
    // frames_ holds the levels already open, so 64 are accepted and the 65th is refused. The
    // refusal stops the parse, so no later push can reset the flag.
    tooDeep_ = frames_.size() >= kMaxDepth;
    if (!tooDeep_) frames_.push_back({role, {}, {}});
    return !tooDeep_;
  }

  bool pop() {
    frames_.pop_back();
    return true;
  }

  // In {"platforms": {"linux-x86_64": {...}}} the three objects become manifest, platforms and
  // entry in turn. Objects inside an array get other, because the array's own frame has that role.
  Role roleOfNewObject() const {
    if (frames_.empty()) return Role::manifest;
    const Frame& parent = frames_.back();
    if (parent.role == Role::manifest && parent.lastKey == "platforms") return Role::platforms;
    if (parent.role == Role::platforms) return Role::entry;
    return Role::other;
  }

  void onKey(Frame& frame, std::string key) {
    // Recorded before the early return, since roleOfNewObject needs it even when no repeats are
    // being looked for.
    frame.lastKey = key;
    if (frame.role == Role::other || frame.role == Role::platforms || !duplicate_.empty()) return;
    // `name` is another spelling of `version`, so giving both counts as a repeat. The message
    // still shows the key as written: "version" followed by "name" reports `name`.
    if (frame.role == Role::manifest && key == "name") key = "version";
    if (!frame.keys.insert(key).second) duplicate_ = frame.lastKey;
  }

  std::vector<Frame> frames_;
  std::string syntaxError_;
  bool tooDeep_ = false;
  std::string duplicate_;
};

// Being noreturn lets functions such as readVersion end in a call to it without returning a value.
[[noreturn]] void invalid(const std::string& why) {
  throw InvalidManifestError(why);
}

// A member that may be missing (or null); when present it must be a string.
std::optional<std::string> optionalString(const Json& object, const char* name,
                                          const std::string& where) {
  // Null counts as missing, so a required field set to null is reported as not set, not as having
  // the wrong type.
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) invalid("`" + std::string(name) + "` " + where + "must be a string");
  return it->get<std::string>();
}

bool isAbsoluteUrl(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == 0 || colon == std::string_view::npos || colon + 3 == url.size()) return false;
  const auto schemeChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  };
  // The test above has ruled out a colon at 0, so url[0] exists. A scheme must start with a
  // letter; digits, '+', '-' and '.' may only follow.
  return std::isalpha(static_cast<unsigned char>(url[0])) &&
         std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), schemeChar);
}

std::string checkedUrl(std::string url, const std::string& where) {
  if (!isAbsoluteUrl(url)) invalid("`url` " + where + "is not an absolute URL: " + url);
  return url;
}

PlatformEntry readEntry(const std::string& key, const Json& value) {
  const std::string where = "of platform `" + key + "` ";
  if (!value.is_object()) invalid("platform `" + key + "` must be an object");
  // Both types are checked before either field is required, so a `signature` of the wrong type is
  // reported ahead of a missing `url`.
  auto url = optionalString(value, "url", where);
  auto signature = optionalString(value, "signature", where);
  if (!url) invalid("the `url` field was not set for platform `" + key + "`");
  if (!signature) invalid("the `signature` field was not set for platform `" + key + "`");
  return {checkedUrl(*url, where), *signature};
}

std::map<std::string, PlatformEntry> readPlatforms(const Json& platforms) {
  if (!platforms.is_object()) invalid("`platforms` must be an object");
  std::map<std::string, PlatformEntry> entries;
  // Every entry is checked, not just the one this build will use, so a bad entry for another
  // platform refuses the whole manifest.
  for (const auto& [key, value] : platforms.items()) entries[key] = readEntry(key, value);
  return entries;
}

PlatformEntry readFlat(const Json& doc) {
  auto url = optionalString(doc, "url", "");
  if (!url) invalid("the `url` field was not set on the updater response");
  auto signature = optionalString(doc, "signature", "");
  if (!signature) invalid("the `signature` field was not set on the updater response");
  return {checkedUrl(*url, ""), *signature};
}

Version readVersion(const Json& doc) {
  // `name` is read only when there is no `version` key at all; a null `version` does not fall back
  // to it.
  auto text = optionalString(doc, doc.contains("version") ? "version" : "name", "");
  if (!text) invalid("the `version` field was not set on the updater response");
  // Skips leading v's, so "v1.2.3" is parsed as "1.2.3". For a text of nothing but v's the search
  // gives npos; min turns that into the size, so substr yields an empty text instead of throwing
  // out_of_range.
  const auto firstNonV = std::min(text->find_first_not_of('v'), text->size());
  try {
    return parseVersion(std::string_view(*text).substr(firstNonV));
  } catch (const std::runtime_error& e) {
    invalid(e.what());
  }
}

std::optional<DateTime> readPubDate(const Json& doc) {
  const auto text = optionalString(doc, "pub_date", "");
  // A missing date is accepted, but one that does not parse refuses the manifest.
  if (!text) return std::nullopt;
  try {
    return parseRfc3339(*text);
  } catch (const std::runtime_error& e) {
    invalid(std::string("invalid value for `pub_date`: ") + e.what());
  }
}

Json parseJson(std::string_view body) {
  Scanner scanner;
  if (!Json::sax_parse(body, &scanner)) {
    // sax_parse returns false both for a syntax error and for a refused push; the flag tells them
    // apart, and only the former has an error text.
    if (scanner.tooDeep()) invalid("the update manifest is nested too deeply");
    throw NotJsonError(scanner.syntaxError());
  }
  if (!scanner.duplicate().empty()) invalid("duplicate field `" + scanner.duplicate() + "`");
  try {
    return Json::parse(body);
  } catch (const Json::exception& e) {  // a number too large for a double (out_of_range)
    throw NotJsonError(e.what());
  }
}

std::string quotedList(const std::vector<std::string>& keys) {
  std::string out = "[";
  // The opening bracket makes the size 1, so a longer text means a key is already there and a
  // comma is due: ["a", "b"].
  for (const auto& key : keys) out += (out.size() > 1 ? ", \"" : "\"") + key + "\"";
  return out + "]";
}

}  // namespace

Manifest readManifest(std::string_view body) {
  Manifest m;
  m.raw = parseJson(body);
  if (!m.raw.is_object()) invalid("the update manifest must be a JSON object");
  m.version = readVersion(m.raw);
  m.notes = optionalString(m.raw, "notes", "");
  m.pubDate = readPubDate(m.raw);
  // A `platforms` object takes precedence, and top-level `url` and `signature` are then not read.
  // Even an empty object counts, which leaves chooseEntry with nothing to find.
  if (const auto it = m.raw.find("platforms"); it != m.raw.end() && !it->is_null()) {
    m.platforms = readPlatforms(*it);
  } else {
    m.flat = readFlat(m.raw);
  }
  return m;
}

// These names become the endings of platform keys, so changing one changes which manifest entries
// a build matches.
std::string_view installerKindName(InstallerKind kind) {
  switch (kind) {
    case InstallerKind::deb:
      return "deb";
    case InstallerKind::rpm:
      return "rpm";
    case InstallerKind::appimage:
      return "appimage";
    case InstallerKind::msi:
      return "msi";
    case InstallerKind::nsis:
      return "nsis";
    case InstallerKind::none:
      break;
  }
  return "unknown";
}

std::vector<std::string> platformKeys(const BuildFacts& build) {
  const std::string base = build.target + "-" + build.arch;
  if (build.installerKind == InstallerKind::none) return {base};
  // The more specific key comes first because chooseEntry takes the first match: target windows,
  // arch x86_64 and nsis give "windows-x86_64-nsis", then "windows-x86_64".
  return {base + "-" + std::string(installerKindName(build.installerKind)), base};
}

PlatformEntry chooseEntry(const Manifest& manifest, const std::vector<std::string>& keys,
                          const std::optional<std::string>& target) {
  // A flat manifest has a single entry, so neither `target` nor `keys` is consulted.
  if (!manifest.platforms) return manifest.flat;
  // An explicit target is looked up alone; when it is missing, the fallback keys are not tried.
  if (target) {
    const auto it = manifest.platforms->find(*target);
    if (it != manifest.platforms->end()) return it->second;
    throw NoEntryError("the platform `" + *target +
                       "` was not found in the response `platforms` object");
  }
  for (const auto& key : keys) {
    const auto it = manifest.platforms->find(key);
    if (it != manifest.platforms->end()) return it->second;
  }
  throw NoEntryError("None of the fallback platforms `" + quotedList(keys) +
                     "` were found in the response `platforms` object");
}

nlohmann::ordered_json updateMetadata(std::uint64_t rid, std::string_view currentVersion,
                                      const Manifest& manifest) {
  Json meta = Json::object();
  meta["rid"] = rid;
  meta["currentVersion"] = std::string(currentVersion);
  meta["version"] = manifest.version.toString();
  // A missing date or body is written as null, so both members are always present. Both branches
  // are wrapped in Json because the conditional needs one common type.
  meta["date"] = manifest.pubDate ? Json(formatRfc3339(*manifest.pubDate)) : Json(nullptr);
  meta["body"] = manifest.notes ? Json(*manifest.notes) : Json(nullptr);
  meta["rawJson"] = manifest.raw;
  return meta;
}

}  // namespace updater
