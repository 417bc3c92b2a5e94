#include "text/magic.h"

#include <gtest/gtest.h>

#include <array>

namespace text {
namespace {

using namespace std::string_view_literals;

enum class Kind { zip, png, wave };

constexpr std::array kTable{
    MagicEntry<Kind>{{"PK\x03\x04"sv}, Kind::zip}, MagicEntry<Kind>{{"\x89PNG"sv}, Kind::png},
    MagicEntry<Kind>{{"WAVE"sv, 8}, Kind::wave},
    MagicEntry<Kind>{{"PK"sv}, Kind::png},  // never reached by a ZIP file: the first match wins
};

TEST(Magic, TheFirstEntryWhoseBytesStandAtTheirOffsetWins) {
  const struct {
    std::string_view content;
    std::optional<Kind> kind;
  } cases[] = {
      {"PK\x03\x04rest"sv, Kind::zip},
      {"PK\x03"sv, Kind::png},
      {"\x89PNG\r\n"sv, Kind::png},
      {"RIFF\x00\x00\x00\x00WAVEfmt "sv, Kind::wave},
      {"RIFF\x00\x00\x00\x00WAV"sv, std::nullopt},  // cut short before the magic ends
      {"WAVE"sv, std::nullopt},                     // at the wrong offset
      {"\x00PK\x03\x04"sv, std::nullopt},
      {""sv, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff(c.content, kTable), c.kind) << c.content;
}

}  // namespace
}  // namespace text
