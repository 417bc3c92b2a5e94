/*
 * Works out the MIME type of a packaged file. The content is compared with known leading bytes,
 * then with the start of XML and of common HTML tags; if none of these fits, the extension
 * decides.
 */
#include "pages/mime.h"

#include <array>
#include <cctype>

#include "text/ascii.h"
#include "text/magic.h"

namespace pages {
namespace {

using namespace std::string_view_literals;
using Entry = text::MagicEntry<const char*>;

// The sv suffix keeps signatures with NUL bytes whole, where a plain C string would end at the
// first one. The numbers 8 and 4 are there because "WEBP" and "WAVE" follow the eight-byte RIFF
// header, and "ftyp" follows a four-byte box size. The ELF entry is split in two literals because
// "E" is a hex digit and would be read as part of the escape.
constexpr std::array kSignatures{
    Entry{{"\x89PNG\r\n\x1a\n"sv}, "image/png"},
    Entry{{"\xff\xd8\xff"sv}, "image/jpeg"},
    Entry{{"GIF87a"sv}, "image/gif"},
    Entry{{"GIF89a"sv}, "image/gif"},
    Entry{{"WEBP"sv, 8}, "image/webp"},
    Entry{{"BM"sv}, "image/bmp"},
    Entry{{"\x00\x00\x01\x00"sv}, "image/vnd.microsoft.icon"},
    Entry{{"%PDF-"sv}, "application/pdf"},
    Entry{{"PK\x03\x04"sv}, "application/zip"},
    Entry{{"\x1f\x8b"sv}, "application/gzip"},
    Entry{{"wOFF"sv}, "application/font-woff"},
    Entry{{"wOF2"sv}, "application/font-woff"},
    Entry{{"\x00\x01\x00\x00\x00"sv}, "application/font-sfnt"},
    Entry{{"OTTO"sv}, "application/font-sfnt"},
    Entry{{"ID3"sv}, "audio/mpeg"},
    Entry{{"OggS"sv}, "audio/ogg"},
    Entry{{"fLaC"sv}, "audio/x-flac"},
    Entry{{"WAVE"sv, 8}, "audio/x-wav"},
    Entry{{"ftyp"sv, 4}, "video/mp4"},
    Entry{{"\x1a\x45\xdf\xa3"sv}, "video/webm"},
    Entry{{"MZ"sv}, "application/vnd.microsoft.portable-executable"},
    Entry{{"\x7f"
           "ELF"sv},
          "application/x-executable"},
    Entry{{"7z\xbc\xaf\x27\x1c"sv}, "application/x-7z-compressed"},
    Entry{{"Rar!\x1a\x07"sv}, "application/vnd.rar"},
    Entry{{"{\\rtf"sv}, "text/rtf"},
};

// Because the character after the tag is checked too, "<b" does not match "<body" or "<br", and
// each needs its own entry.
constexpr std::array<std::string_view, 16> kMarkupStarts{
    "<!doctype html", "<html",  "<head", "<body",  "<script", "<iframe", "<h1", "<div",
    "<font",          "<table", "<a",    "<style", "<title",  "<b",      "<br", "<p"};

bool looksLikeMarkup(std::string_view content) {
  // A UTF-8 byte order mark and leading white space may stand before the first tag, so they are
  // skipped. The mark has to go first, since it is only looked for at the very start.
  if (content.starts_with("\xef\xbb\xbf")) content.remove_prefix(3);
  while (!content.empty() && std::isspace(static_cast<unsigned char>(content.front()))) {
    content.remove_prefix(1);
  }
  // A comment needs no particular character after its opening, unlike the tags below.
  if (text::startsWithIgnoringCase(content, "<!--")) return true;
  for (auto tag : kMarkupStarts) {
    // The tag must end there, as in "<p>" or "<p ", not "<pre".
    if (text::startsWithIgnoringCase(content, tag) && content.size() > tag.size()) {
      const char after = content[tag.size()];
      if (after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r') {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::string mimeTypeBySignature(std::string_view content) {
  if (const auto type = text::sniff(content, kSignatures)) return *type;
  if (text::startsWithIgnoringCase(content, "<?xml")) return "text/xml";
  if (looksLikeMarkup(content)) return "text/html";
  return "";
}

// Extensions are compared case-sensitively. A path without a dot gives "application/octet-stream",
// while an extension not listed here, such as "png", gives "text/html"; images therefore depend on
// their signature being recognised first.
std::string mimeTypeByExtension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string_view ext = path.substr(dot + 1);
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css" || ext == "less" || ext == "sass" || ext == "styl") return "text/css";
  if (ext == "html") return "text/html";
  if (ext == "json") return "application/json";
  if (ext == "jsonld") return "application/ld+json";
  if (ext == "csv") return "text/csv";
  if (ext == "ico") return "image/vnd.microsoft.icon";
  if (ext == "mp4") return "video/mp4";
  if (ext == "rtf") return "application/rtf";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "txt") return "text/plain";
  if (ext == "bin") return "application/octet-stream";
  return "text/html";
}

std::string mimeTypeFor(std::string_view path, std::string_view content) {
  // An SVG file often begins with "<?xml", which the signature check would report as "text/xml",
  // so the extension is asked before the content.
  if (path.ends_with(".svg")) return mimeTypeByExtension(path);
  std::string bySignature = mimeTypeBySignature(content);
  if (!bySignature.empty() && bySignature != "text/plain") return bySignature;
  return mimeTypeByExtension(path);
}

}  // namespace pages
