/*
 * Turns minisign key and signature texts into fixed-size binary fields and checks Ed25519
 * signatures with libsodium. Base64 input is decoded, tested for UTF-8, split into lines, and the
 * lines are decoded again into keys, ids and signatures. A check compares key ids first, then the
 * signature over the data, then the global signature over the trusted comment. verify() takes the
 * data in one piece; a Verifier takes it in chunks and gives its verdict only in finish().
 * Failures are thrown as std::runtime_error, so a normal return means the check passed.
 */
#include "integration/updater/minisign.h"

#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace updater {
namespace {

constexpr const char* kInvalidEncoding = "Invalid encoding in minisign data";
constexpr const char* kUnsupported =
    "This signature algorithm is not supported by this implementation";
constexpr const char* kOtherKey =
    "The signature was created with a different key than the one provided";
constexpr const char* kFailed = "The signature verification failed";
constexpr const char* kNotText =
    "The signature could not be decoded: it must be a valid base64 string holding the contents of "
    "the signature file made when the release was packaged";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// sodium_init() returns 1 when the library is already initialised, so calling this before each
// check is harmless; only a negative result is an error.
void initSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// Strict base64 (standard alphabet, padded); nullopt when malformed.
std::optional<std::string> fromBase64(std::string_view text) {
  // Four characters give at most three bytes, and the extra 3 leaves room for an incomplete last
  // group: 56 characters get 45 bytes, of which a 42-byte key line uses 42.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can stop at a foreign character and still report success, so
  // the end must also be compared with the end of the text. With no ignore set, a space or line
  // break is refused too.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

// The first group of four that strict decoding refuses, for the decoder's message.
std::string base64Error(std::string_view text) {
  if (text.size() % 4 != 0) return "invalid base64: the length is not a multiple of 4";
  std::size_t at = 0;
  // Padding is valid only in the last group. In "QUI=QUJD" the first group decodes by itself, but
  // its '=' comes before the end, so offset 0 is reported.
  while (at < text.size() && fromBase64(text.substr(at, 4)) &&
         (at + 4 == text.size() || text.substr(at, 4).find('=') == std::string_view::npos)) {
    at += 4;
  }
  return "invalid base64: malformed input at offset " + std::to_string(at);
}

// Lines without their "\n" and a trailing "\r".
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    // Without a newline, substr takes the rest and the loop ends. "a\r\nb\n" gives "a" and "b"
    // with no empty line after them, while empty lines in between are kept, so the parsers can
    // rely on line positions.
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }
  return out;
}

// A base64 line of exactly `size` bytes starting with an "E?" algorithm identifier.
std::string binaryLine(std::string_view line, std::size_t size) {
  const auto bytes = fromBase64(line);
  if (!bytes || bytes->size() != size) throw std::runtime_error(kInvalidEncoding);
  return *bytes;
}

// Does no bounds check: offset + N must lie within `bytes`. The parsers ensure this by having
// binaryLine() insist on the exact length first.
template <std::size_t N>
std::array<std::uint8_t, N> take(std::string_view bytes, std::size_t offset) {
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), bytes.data() + offset, N);
  return out;
}

std::string decodeText(std::string_view base64) {
  auto decoded = fromBase64(base64);
  // The search for the faulty group runs only after the whole text was refused, so valid input is
  // decoded just once.
  if (!decoded) throw std::runtime_error(base64Error(base64));
  if (!text::isUtf8(*decoded)) throw std::runtime_error(kNotText);
  return *decoded;
}

// A matching id proves nothing by itself; the test gives a wrong key its own message before any
// signature is computed.
void checkKeyId(const PublicKey& key, const Signature& sig) {
  if (key.keyId != sig.keyId) throw std::runtime_error(kOtherKey);
}

// The signature over `message` (the data, or its digest), then the global signature over the
// signature bytes followed by the trusted comment.
void checkSignatures(const PublicKey& key, const Signature& sig, std::string_view message) {
  std::string global(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
  global += sig.trustedComment;
  const auto verifies = [&](const std::array<std::uint8_t, 64>& s, std::string_view m) {
    return crypto_sign_verify_detached(s.data(), reinterpret_cast<const unsigned char*>(m.data()),
                                       m.size(), key.key.data()) == 0;
  };
  // Both must hold: the first covers the data, the second ties the comment to this very signature.
  // Without the second, the comment could be changed and still be returned as verified.
  if (!verifies(sig.signature, message) || !verifies(sig.globalSignature, global)) {
    throw std::runtime_error(kFailed);
  }
}

}  // namespace

PublicKey parsePublicKey(std::string_view text) {
  const auto ls = lines(text);
  if (ls.size() < 2) throw std::runtime_error(kInvalidEncoding);
  // 42 bytes are 2 of algorithm, 8 of key id and 32 of key. The first line is a free comment and
  // is not looked at.
  const std::string bytes = binaryLine(ls[1], 42);
  if (bytes[0] != 'E' || (bytes[1] != 'd' && bytes[1] != 'D'))
    throw std::runtime_error(kUnsupported);
  return {take<8>(bytes, 2), take<32>(bytes, 10)};
}

Signature parseSignature(std::string_view text) {
  const auto ls = lines(text);
  if (ls.size() < 4 || ls[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
    throw std::runtime_error(kInvalidEncoding);
  }
  // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; the global signature line has no
  // header and is 64 bytes alone.
  const std::string bytes = binaryLine(ls[1], 74);
  const std::string global = binaryLine(ls[3], 64);
  if (bytes[0] != 'E' || (bytes[1] != 'd' && bytes[1] != 'D'))
    throw std::runtime_error(kUnsupported);
  Signature sig;
  sig.prehashed = bytes[1] == 'D';
  sig.keyId = take<8>(bytes, 2);
  sig.signature = take<64>(bytes, 10);
  // Copied, because the lines are views into the caller's text, and decodeSignature() passes a
  // temporary that is gone once it returns.
  sig.trustedComment = std::string(ls[2].substr(kTrustedPrefix.size()));
  sig.globalSignature = take<64>(global, 0);
  return sig;
}

PublicKey decodePublicKey(std::string_view base64) {
  return parsePublicKey(decodeText(base64));
}

Signature decodeSignature(std::string_view base64) {
  return parseSignature(decodeText(base64));
}

void verify(const PublicKey& key, const Signature& sig, std::string_view data) {
  initSodium();
  checkKeyId(key, sig);
  if (!sig.prehashed) return checkSignatures(key, sig, data);
  // The maximum size, 64 bytes, is the BLAKE2b-512 length that prehashed signatures are made over;
  // a shorter digest would never verify.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
  checkSignatures(key, sig,
                  std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string verifyDownload(std::string_view data, std::string_view signatureBase64,
                           std::string_view pubkeyBase64) {
  const PublicKey key = decodePublicKey(pubkeyBase64);
  Signature sig = decodeSignature(signatureBase64);
  verify(key, sig, data);
  // Reached only when verify() did not throw. The explicit move is needed because a member of a
  // local is not moved by a plain return.
  return std::move(sig.trustedComment);
}

Verifier::Verifier(const PublicKey& key, const Signature& sig) : key_(key), sig_(sig) {
  initSodium();
  checkKeyId(key, sig);
  // The digest length given here must equal the one finish() asks for. The state is set up for
  // legacy signatures too, though they never use it.
  crypto_generichash_init(&hash_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void Verifier::update(std::string_view chunk) {
  if (!sig_.prehashed) {
    legacyData_ += chunk;
    return;
  }
  crypto_generichash_update(&hash_, reinterpret_cast<const unsigned char*>(chunk.data()),
                            chunk.size());
}

// Call once, after the last chunk: finalising uses up the hash state. Until this returns, none of
// the chunks passed to update() has been verified.
void Verifier::finish() {
  if (!sig_.prehashed) return checkSignatures(key_, sig_, legacyData_);
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  crypto_generichash_final(&hash_, digest.data(), digest.size());
  checkSignatures(key_, sig_,
                  std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace updater
