/*
 * Finds packaged files by exact key, scanning the asset table from its start, and expands them
 * with Brotli's streaming decoder.
 */
#include "pages/assets.h"

#include <brotli/decode.h>

#include <stdexcept>

namespace pages {
std::string decompress(const Asset& asset) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) throw std::bad_alloc();
  std::string out;
  const uint8_t* next_in = asset.compressed;
  size_t available_in = asset.compressedSize;
  // This starting value lets the loop run once. All the input is supplied at once, so a decoder
  // asking for more means truncated data; that ends the loop and counts as corrupt below.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t buffer[16384];
    uint8_t* next_out = buffer;
    size_t available_out = sizeof buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    // available_out is what the decoder left unused: with 384 of 16384 bytes left, 16000 are
    // appended.
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) {
    throw std::runtime_error(std::string("corrupt packaged file ") + asset.key);
  }
  return out;
}

std::optional<std::string> fileByKey(std::string_view key) {
  for (const auto& asset : assetTable()) {
    if (key == asset.key) return decompress(asset);
  }
  return std::nullopt;
}

}  // namespace pages
