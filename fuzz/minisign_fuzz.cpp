// Feeds arbitrary bytes to the minisign key and signature readers. The input is a key file's text,
// a NUL, then a signature file's text; when both read, the signature is checked over a fixed text.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "integration/updater/minisign.h"

namespace {

template <typename Parse>
void tryParse(Parse parse) {
  try {
    parse();
  } catch (const std::runtime_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto nul = input.find('\0');
  const std::string_view keyText = input.substr(0, nul);
  const std::string_view sigText = nul == std::string_view::npos ? "" : input.substr(nul + 1);
  tryParse([&] { updater::decodePublicKey(keyText); });
  tryParse([&] { updater::decodeSignature(sigText); });
  tryParse([&] {
    const updater::PublicKey key = updater::parsePublicKey(keyText);
    const updater::Signature sig = updater::parseSignature(sigText);
    updater::verify(key, sig, "Quilmara 1.0.1 installer");
    std::abort();  // no input can forge a signature over this text
  });
  return 0;
}
