/*
 * Checks that the page files built into the program are complete and come back unchanged. The
 * asset table is compared with the source files listed in kPageFiles, and the text of those pages
 * and scripts is then searched for names that must be in the table too. The last two tests bypass
 * the table and hand decompress an Asset of their own, one freshly compressed with Brotli and one
 * of garbage.
 */
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "page_files.h"
#include "pages/assets.h"
#include "tests/support/files.h"

namespace {

using testsupport::readFile;

TEST(Assets, TheTableHoldsExactlyThePackagedPageFilesByteForByte) {
  // Equal counts together with the lookups below rule out extra entries as well as missing ones.
  ASSERT_EQ(pages::assetTable().size(), std::size(kPageFiles));
  for (const auto& [key, path] : kPageFiles) {
    SCOPED_TRACE(key);
    const auto bytes = pages::fileByKey(key);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, readFile(path));
  }
  EXPECT_FALSE(pages::fileByKey("/missing.html").has_value());
  EXPECT_FALSE(pages::fileByKey("index.html").has_value());  // keys start with "/"
}

// A script that is not packaged would be answered with the control page and fail to load, so
// every script and style sheet a page or a module names must be in the table.
TEST(Assets, EveryScriptAndStyleSheetThePagesNameIsPackaged) {
  const std::regex absolute(R"((/assets/[A-Za-z0-9_-]+\.(js|css)))");
  // Matches module imports such as from "./name.js". The raw string has its own delimiter because
  // the pattern contains )" itself, which would end a plain one.
  const std::regex relative(R"re(from "\./([A-Za-z0-9_-]+\.js)")re");
  int references = 0;
  for (const auto& [key, path] : kPageFiles) {
    const std::string name = key;
    if (!name.ends_with(".html") && !name.ends_with(".js")) continue;
    const std::string text = readFile(path);
    for (std::sregex_iterator it(text.begin(), text.end(), absolute), end; it != end; ++it) {
      SCOPED_TRACE(name + " names " + (*it)[1].str());
      EXPECT_TRUE(pages::fileByKey((*it)[1].str()).has_value());
      ++references;
    }
    for (std::sregex_iterator it(text.begin(), text.end(), relative), end; it != end; ++it) {
      SCOPED_TRACE(name + " imports " + (*it)[1].str());
      // Relative imports are looked up under /assets/, whichever file names them.
      EXPECT_TRUE(pages::fileByKey("/assets/" + (*it)[1].str()).has_value());
      ++references;
    }
  }
  // Without this, patterns that no longer match anything would let the test pass unchecked.
  EXPECT_GT(references, 0);
}

TEST(Assets, BytesThatBrotliCannotShrinkStillComeBackExactly) {
  // Random bytes compress to more than their own size.
  std::mt19937 random(7);
  // The fixed seed above gives the same 4096 bytes on each run.
  std::string input(4096, '\0');
  for (auto& byte : input) byte = static_cast<char>(random());
  std::string compressed(BrotliEncoderMaxCompressedSize(input.size()), '\0');
  // Holds the buffer's capacity going in and the compressed length coming out.
  size_t size = compressed.size();
  ASSERT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                    input.size(), reinterpret_cast<const uint8_t*>(input.data()),
                                    &size, reinterpret_cast<uint8_t*>(compressed.data())));
  // Confirms the premise: the stored form really is longer than the 4096 bytes it stands for.
  ASSERT_GT(size, input.size());
  // The asset only points into compressed, which must outlive it.
  const pages::Asset asset{"/random.bin", reinterpret_cast<const unsigned char*>(compressed.data()),
                           size};
  EXPECT_EQ(pages::decompress(asset), input);
}

TEST(Assets, CorruptStoredBytesAreAnErrorNotAShortFile) {
  const unsigned char garbage[] = {0xff, 0xfe, 0x00, 0x12, 0x34};
  EXPECT_THROW(pages::decompress({"/bad", garbage, sizeof garbage}), std::runtime_error);
}

}  // namespace
