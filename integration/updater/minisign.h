// Verification of minisign signatures (legacy "Ed" and prehashed "ED") against a trusted key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <sodium.h>

namespace updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId keyId{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": signs the BLAKE2b-512 digest of the data
  KeyId keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> globalSignature{};
};

// Parse the text of a minisign public-key / signature file. Throw std::runtime_error with
// "Invalid encoding in minisign data" or "This signature algorithm is not supported by this
// implementation".
PublicKey parsePublicKey(std::string_view text);
Signature parseSignature(std::string_view text);

// Base64 (standard alphabet, padded) of a file's text, then parsed as above. Base64 and UTF-8
// faults throw with their own texts.
PublicKey decodePublicKey(std::string_view base64);
Signature decodeSignature(std::string_view base64);

// Throws "The signature was created with a different key than the one provided" or
// "The signature verification failed". Reads `data` in place, never copies it.
void verify(const PublicKey& key, const Signature& sig, std::string_view data);

// The whole check on a downloaded body: decode both inputs, then verify. Returns the trusted
// comment, which the verified signature vouches for.
std::string verifyDownload(std::string_view data, std::string_view signatureBase64,
                           std::string_view pubkeyBase64);

// The same check fed chunk by chunk while a body arrives. Prehashed signatures hash as they go;
// legacy ones must keep a copy of every chunk until finish().
class Verifier {
 public:
  Verifier(const PublicKey& key, const Signature& sig);  // throws on a key id mismatch
  void update(std::string_view chunk);
  void finish();  // throws when the signature does not match

 private:
  PublicKey key_;
  Signature sig_;
  crypto_generichash_state hash_;
  std::string legacyData_;
};

}  // namespace updater
