#include "pages/mime.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pages {
namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

struct Signature {
  std::string_view magic;
  std::size_t offset;
  const char* type;
};

constexpr std::array kSignatures{
    Signature{"\x89PNG\r\n\x1a\n", 0, "image/png"},
    Signature{"\xff\xd8\xff", 0, "image/jpeg"},
    Signature{"GIF87a", 0, "image/gif"},
    Signature{"GIF89a", 0, "image/gif"},
    Signature{"WEBP", 8, "image/webp"},
    Signature{"BM", 0, "image/bmp"},
    Signature{std::string_view("\x00\x00\x01\x00", 4), 0, "image/vnd.microsoft.icon"},
    Signature{"%PDF-", 0, "application/pdf"},
    Signature{"PK\x03\x04", 0, "application/zip"},
    Signature{"\x1f\x8b", 0, "application/gzip"},
    Signature{"wOFF", 0, "application/font-woff"},
    Signature{"wOF2", 0, "application/font-woff"},
    Signature{std::string_view("\x00\x01\x00\x00\x00", 5), 0, "application/font-sfnt"},
    Signature{"OTTO", 0, "application/font-sfnt"},
    Signature{"ID3", 0, "audio/mpeg"},
    Signature{"OggS", 0, "audio/ogg"},
    Signature{"fLaC", 0, "audio/x-flac"},
    Signature{"WAVE", 8, "audio/x-wav"},
    Signature{"ftyp", 4, "video/mp4"},
    Signature{"\x1a\x45\xdf\xa3", 0, "video/webm"},
    Signature{"MZ", 0, "application/vnd.microsoft.portable-executable"},
    Signature{"\x7f"
              "ELF",
              0, "application/x-executable"},
    Signature{"7z\xbc\xaf\x27\x1c", 0, "application/x-7z-compressed"},
    Signature{"Rar!\x1a\x07", 0, "application/vnd.rar"},
    Signature{"{\\rtf", 0, "text/rtf"},
};

constexpr std::array<std::string_view, 16> kMarkupStarts{
    "<!doctype html", "<html",  "<head", "<body",  "<script", "<iframe", "<h1", "<div",
    "<font",          "<table", "<a",    "<style", "<title",  "<b",      "<br", "<p"};

bool looksLikeMarkup(std::string_view content) {
  if (startsWith(content, "\xef\xbb\xbf")) content.remove_prefix(3);
  while (!content.empty() && std::isspace(static_cast<unsigned char>(content.front()))) {
    content.remove_prefix(1);
  }
  if (startsWithNoCase(content, "<!--")) return true;
  for (auto tag : kMarkupStarts) {
    // The tag must end there, as in "<p>" or "<p ", not "<pre".
    if (startsWithNoCase(content, tag) && content.size() > tag.size()) {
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
  for (const auto& sig : kSignatures) {
    if (content.size() >= sig.offset + sig.magic.size() &&
        content.substr(sig.offset, sig.magic.size()) == sig.magic) {
      return sig.type;
    }
  }
  if (startsWithNoCase(content, "<?xml")) return "text/xml";
  if (looksLikeMarkup(content)) return "text/html";
  return "";
}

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
  if (path.ends_with(".svg")) return mimeTypeByExtension(path);
  std::string bySignature = mimeTypeBySignature(content);
  if (!bySignature.empty() && bySignature != "text/plain") return bySignature;
  return mimeTypeByExtension(path);
}

}  // namespace pages
