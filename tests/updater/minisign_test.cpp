// Signatures and keys here are made by the real minisign tool at test time, in a fresh temporary
// folder: two key pairs without password, one data file, prehashed and legacy signatures.
#include "integration/updater/minisign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/throws.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// The texts are given in full because Verifies compares them for equality: a reworded message in
// the updater has to be changed here too.
constexpr const char* kInvalidEncoding = "Invalid encoding in minisign data";
constexpr const char* kUnsupported =
    "This signature algorithm is not supported by this implementation";
constexpr const char* kOtherKey =
    "The signature was created with a different key than the one provided";
constexpr const char* kFailed = "The signature verification failed";

// ENCODED_LEN counts the NUL that sodium_bin2base64 writes, so 3 bytes need a buffer of 5 and
// leave a text of 4 characters.
std::string toBase64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

// With no ignore list and no end pointer, libsodium refuses foreign and left-over characters.
// Base64 decodes to no more bytes than it has characters, so a buffer as long as the text is
// enough until resize cuts it.
std::string fromBase64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("test fixture is not base64");
  }
  out.resize(length);
  return out;
}

// A last line without a newline counts like one with it, an empty text gives no lines, and a '\r'
// stays part of its line.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Puts `eol` after the last line too, so non-empty text sent through splitLines and back ends in a
// newline even if it had none.
std::string joinLines(const std::vector<std::string>& lines, const char* eol = "\n") {
  std::string out;
  for (const auto& line : lines) out += line + eol;
  return out;
}

// The file text with line `index` replaced.
std::string withLine(const std::string& text, std::size_t index, const std::string& line) {
  auto lines = splitLines(text);
  lines.at(index) = line;
  return joinLines(lines);
}

// The file text with the binary line `index` changed by `edit` and encoded again.
template <typename Edit>
std::string withBinaryLine(const std::string& text, std::size_t index, Edit edit) {
  // `edit` gets the raw bytes and may change their number. Encoding them again keeps the line
  // valid base64, so a test reaches the checks behind the decoding.
  std::string bytes = fromBase64(splitLines(text).at(index));
  edit(bytes);
  return withLine(text, index, toBase64(bytes));
}

class MinisignTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. The keys must exist before the signing commands that read
  // them; the tests then share the folder and the payload and change only copies.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/quilmara-minisign-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::mt19937 random(42);
    // 100000 is no multiple of the 4096 bytes the streaming test feeds at a time: 24 full pieces
    // are followed by one of 1696.
    std::string payload(100000, '\0');
    for (auto& c : payload) c = static_cast<char>(random());
    std::ofstream(dir_ / "data", std::ios::binary) << payload;
    data_ = payload;
    for (const char* name : {"a", "b"}) {
      run(std::string("-G -W -f -p ") + name + ".pub -s " + name + ".key");
    }
    run("-S -s a.key -m data -x prehashed.sig -t 'release 1.2.0'");
    run("-S -l -s a.key -m data -x legacy.sig -t 'legacy release'");
    run("-S -s b.key -m data -x other.sig -t 'release 1.2.0'");
    run("-S -s a.key -m data -x utf8.sig -t 'Grüße → 1.2.0'");
  }

  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // Works inside dir_ so that the arguments can be bare file names. With /dev/null as input, a
  // prompt meets end of file instead of waiting. ASSERT_EQ needs a function that returns void.
  static void run(const std::string& args) {
    const std::string command = "cd '" + dir_.string() + "' && " QUILMARA_MINISIGN " " + args +
                                " </dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  static std::string file(const char* name) { return testsupport::readFile(dir_ / name); }

  // The error text of `verifyDownload`, or "" when the data verifies.
  static std::string verifyError(std::string_view data, const std::string& sigText,
                                 const std::string& keyText) {
    // verifyDownload takes both files as base64 of their whole text, so the binary lines inside
    // them end up encoded twice.
    return testsupport::thrownText<std::runtime_error>(
               [&] { verifyDownload(data, toBase64(sigText), toBase64(keyText)); })
        .value_or("");
  }

  static inline fs::path dir_;
  static inline std::string data_;
};

// Rows with "" must verify; the others name the check that stops them. The trusted comment counts
// like the data, since minisign's global signature covers it: one added space is enough to fail.
TEST_F(MinisignTest, Verifies) {
  const std::string keyA = file("a.pub"), keyB = file("b.pub");
  const std::string prehashed = file("prehashed.sig"), legacy = file("legacy.sig");
  std::string changedData = data_;
  changedData[50000] ^= 0x01;
  // Key B's Ed25519 key under key A's identifier: the id check passes, the signature does not.
  const std::string keyBAsA = withBinaryLine(keyB, 1, [&](std::string& bytes) {
    // Decoded, a key line is 2 bytes of algorithm, 8 of key id and 32 of key, so offset 2 and
    // length 8 swap the id alone.
    bytes.replace(2, 8, fromBase64(splitLines(keyA)[1]).substr(2, 8));
  });
  // The last byte belongs to the signature itself, behind algorithm and key id, so the line still
  // parses and passes the id check before it fails.
  const auto flipLast = [](std::string& bytes) { bytes.back() ^= 0x01; };
  // The second letter of a signature, 'D' for prehashed or 'd' for legacy, decides whether it is
  // checked against the hash of the data or the data itself, so a genuine signature under the
  // other letter fails. A key is accepted with either.
  struct Case {
    const char* label;
    std::string data, sig, key;
    const char* error;
  } cases[] = {
      {"prehashed", data_, prehashed, keyA, ""},
      {"legacy", data_, legacy, keyA, ""},
      {"non-ASCII trusted comment", data_, file("utf8.sig"), keyA, ""},
      {"key written with ED", data_, prehashed,
       withBinaryLine(keyA, 1, [](std::string& b) { b[1] = 'D'; }), ""},
      {"CRLF line ends", data_, joinLines(splitLines(prehashed), "\r\n"),
       joinLines(splitLines(keyA), "\r\n"), ""},
      {"no final newline", data_, prehashed.substr(0, prehashed.size() - 1), keyA, ""},
      {"other key", data_, file("other.sig"), keyA, kOtherKey},
      {"same id, other key", data_, prehashed, keyBAsA, kFailed},
      {"altered byte, prehashed", changedData, prehashed, keyA, kFailed},
      {"altered byte, legacy", changedData, legacy, keyA, kFailed},
      {"truncated data", data_.substr(1), prehashed, keyA, kFailed},
      {"altered trusted comment", data_, withLine(prehashed, 2, "trusted comment: release 9.9.9"),
       keyA, kFailed},
      {"altered trusted comment, legacy", data_,
       withLine(legacy, 2, "trusted comment: legacy release "), keyA, kFailed},
      {"altered global signature", data_, withBinaryLine(prehashed, 3, flipLast), keyA, kFailed},
      {"altered signature", data_, withBinaryLine(prehashed, 1, flipLast), keyA, kFailed},
      {"legacy signature marked prehashed", data_,
       withBinaryLine(legacy, 1, [](std::string& b) { b[1] = 'D'; }), keyA, kFailed},
      {"prehashed signature marked legacy", data_,
       withBinaryLine(prehashed, 1, [](std::string& b) { b[1] = 'd'; }), keyA, kFailed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verifyError(c.data, c.sig, c.key), c.error) << c.label;
  }
}

TEST_F(MinisignTest, ReadsWhatMinisignWrote) {
  const PublicKey key = parsePublicKey(file("a.pub"));
  const Signature sig = parseSignature(file("prehashed.sig"));
  EXPECT_EQ(key.keyId, sig.keyId);
  EXPECT_TRUE(sig.prehashed);
  EXPECT_EQ(sig.trustedComment, "release 1.2.0");
  EXPECT_FALSE(parseSignature(file("legacy.sig")).prehashed);
  // minisign prints the key id most significant byte first in the key's comment line, without
  // leading zeros.
  std::string id;
  // keyId holds the least significant byte first, hence the reverse walk: bytes 34 12 are written
  // as "1234".
  for (auto it = key.keyId.rbegin(); it != key.keyId.rend(); ++it) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", *it);
    id += hex;
  }
  // Keeps at least one digit: if all 16 were zero, find_first_not_of would give npos and min would
  // pick 15, leaving "0". An id beginning "0A" loses one character.
  id.erase(0, std::min(id.find_first_not_of('0'), id.size() - 1));
  const std::string comment = splitLines(file("a.pub"))[0];
  EXPECT_EQ(comment.substr(comment.rfind(' ') + 1), id);
}

// A key line must decode to exactly 42 bytes; a signature line in its place has 74. The rows for
// other algorithms keep the 42 bytes, so only the two letters can be at fault.
TEST_F(MinisignTest, RejectsMalformedKeys) {
  const std::string key = file("a.pub");
  struct Case {
    const char* label;
    std::string text;
    const char* error;
  } cases[] = {
      {"empty", "", kInvalidEncoding},
      {"one line", splitLines(key)[0] + "\n", kInvalidEncoding},
      {"not base64", withLine(key, 1, "RWS!!!notbase64"), kInvalidEncoding},
      {"41 bytes", withBinaryLine(key, 1, [](std::string& b) { b.pop_back(); }), kInvalidEncoding},
      {"43 bytes", withBinaryLine(key, 1, [](std::string& b) { b += 'x'; }), kInvalidEncoding},
      {"a signature line instead", withLine(key, 1, splitLines(file("prehashed.sig"))[1]),
       kInvalidEncoding},
      {"other algorithm", withBinaryLine(key, 1, [](std::string& b) { b[0] = 'X'; }), kUnsupported},
      {"other second letter", withBinaryLine(key, 1, [](std::string& b) { b[1] = 'x'; }),
       kUnsupported},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(
        testsupport::throwsWith<std::runtime_error>([&] { parsePublicKey(c.text); }, c.error))
        << c.label;
  }
}

// Four lines are needed, with 74 bytes in the second and 64 in the fourth. Swapping the first and
// third puts "untrusted comment:" where the trusted prefix must stand. In the row without a global
// signature the fourth line exists but is empty, so its content is refused, not the line count.
TEST_F(MinisignTest, RejectsMalformedSignatures) {
  const std::string sig = file("prehashed.sig");
  const auto lines = splitLines(sig);
  struct Case {
    const char* label;
    std::string text;
    const char* error;
  } cases[] = {
      {"empty", "", kInvalidEncoding},
      {"three lines", joinLines({lines[0], lines[1], lines[2]}), kInvalidEncoding},
      {"no trusted comment prefix", withLine(sig, 2, "comment: release 1.2.0"), kInvalidEncoding},
      {"trusted comment first", joinLines({lines[2], lines[1], lines[0], lines[3]}),
       kInvalidEncoding},
      {"signature line not base64", withLine(sig, 1, "RUS*"), kInvalidEncoding},
      {"signature line 73 bytes", withBinaryLine(sig, 1, [](std::string& b) { b.pop_back(); }),
       kInvalidEncoding},
      {"global signature 63 bytes", withBinaryLine(sig, 3, [](std::string& b) { b.pop_back(); }),
       kInvalidEncoding},
      {"global signature missing", joinLines({lines[0], lines[1], lines[2], ""}), kInvalidEncoding},
      {"other algorithm", withBinaryLine(sig, 1, [](std::string& b) { b[0] = 'R'; }), kUnsupported},
      {"other second letter", withBinaryLine(sig, 1, [](std::string& b) { b[1] = 'e'; }),
       kUnsupported},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(
        testsupport::throwsWith<std::runtime_error>([&] { parseSignature(c.text); }, c.error))
        << c.label;
  }
}

// The length is checked first: "not base64!" has 11 characters, so neither its space nor its '!'
// is reported. Offsets are those of a group of four: the padding in "AA==AAAA" starts at 2, but
// the error says 0. The '-' at 16 belongs to the URL-safe alphabet, which is refused.
TEST_F(MinisignTest, OuterBase64AndTextFaults) {
  const std::string notText =
      "The signature could not be decoded: it must be a valid base64 string holding the contents "
      "of the signature file made when the release was packaged";
  // The decoded text must be strict UTF-8: \xC0\xAF is an overlong form, \xED\xA0\x80 a surrogate,
  // and a lone \xC3 lacks its second byte. The last row decodes well and fails only when parsed as
  // a key.
  struct Case {
    const char* label;
    std::string sigBase64, keyBase64;
    std::string error;
  } cases[] = {
      {"signature not base64", "not base64!", toBase64(file("a.pub")),
       "invalid base64: the length is not a multiple of 4"},
      {"signature bad symbol", "AAAA*AAA", toBase64(file("a.pub")),
       "invalid base64: malformed input at offset 4"},
      {"signature padding inside", "AA==AAAA", toBase64(file("a.pub")),
       "invalid base64: malformed input at offset 0"},
      {"signature unpadded", toBase64(file("prehashed.sig")) + "\n", toBase64(file("a.pub")),
       "invalid base64: the length is not a multiple of 4"},
      {"signature not UTF-8", toBase64("\xFF\xFE"), toBase64(file("a.pub")), notText},
      {"key not UTF-8", toBase64(file("prehashed.sig")), toBase64("abc\xC0\xAF"), notText},
      {"signature with a surrogate", toBase64("untrusted comment: \xED\xA0\x80\n"),
       toBase64(file("a.pub")), notText},
      {"signature cut inside a character", toBase64("a\xC3"), toBase64(file("a.pub")), notText},
      {"key not base64", toBase64(file("prehashed.sig")), "RWS8BHFW5vY0b2wC-1Bj",
       "invalid base64: malformed input at offset 16"},
      {"key is the signature", toBase64(file("prehashed.sig")), toBase64(file("prehashed.sig")),
       kInvalidEncoding},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(testsupport::throwsWith<std::runtime_error>(
        [&] { verifyDownload(data_, c.sigBase64, c.keyBase64); }, c.error))
        << c.label;
  }
}

TEST_F(MinisignTest, StreamingMatchesWholeVerification) {
  const PublicKey key = parsePublicKey(file("a.pub"));
  for (const char* name : {"prehashed.sig", "legacy.sig"}) {
    const Signature sig = parseSignature(file(name));
    for (const bool tamper : {false, true}) {
      // Each pass needs a fresh Verifier, since it takes in the data piece by piece and finish
      // judges the whole.
      Verifier verifier(key, sig);
      std::string data = data_;
      // Index 99999 is the last byte, so the change arrives only in the final short piece.
      if (tamper) data[99999] ^= 0x40;
      for (std::size_t at = 0; at < data.size(); at += 4096) {
        verifier.update(std::string_view(data).substr(at, 4096));
      }
      if (tamper) {
        EXPECT_THROW(verifier.finish(), std::runtime_error) << name;
      } else {
        EXPECT_NO_THROW(verifier.finish()) << name;
      }
    }
  }
  // A key id mismatch is raised by the constructor, before any data is passed in.
  EXPECT_THROW(Verifier(key, parseSignature(file("other.sig"))), std::runtime_error);
}

}  // namespace
}  // namespace updater
