// The message file's format: what an export writes and what an import takes or refuses.
#include "integration/messagefile/message_file.h"
#include "tests/support/throws.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using messagefile::exportedText;
using messagefile::importedTexts;
using messagefile::ImportError;
using messagefile::kMaxImportBytes;
using Texts = std::vector<std::string>;

// Each line-break character becomes one space, so "\r\n" leaves two: "Trois\r\nsuite" gives "Trois
// suite". Spaces at the ends of a text are written as they are, and every text is closed by "\n",
// the last one included; an empty list gives no bytes at all.
TEST(Export, OneTextALineInOrderLineBreaksInsideBecomeSpaces) {
  EXPECT_EQ(exportedText({"Un", "  Deux ", "Trois\r\nsuite", "é « » <b>"}),
            "Un\n  Deux \nTrois  suite\né « » <b>\n");
  EXPECT_EQ(exportedText({}), "");
}

// Holds for texts without blanks at their ends, since the import trims them: "  Deux " would come
// back as "Deux". The text starting with "[" checks that an exported first line is not mistaken
// for a JSON list.
TEST(Export, WhatIsExportedImportsToTheSameTexts) {
  const Texts texts = {"Je suis en excellente santé", "[Matin] Je respire", "Un, deux"};
  EXPECT_EQ(importedTexts(exportedText(texts)), texts);
}

// PrintTo makes GoogleTest show the case's name instead of dumping its bytes, which for the
// size-limit case would be kMaxImportBytes long.
struct GoodCase {
  const char* name;
  std::string bytes;
  Texts texts;
  friend void PrintTo(const GoodCase& c, std::ostream* out) { *out << c.name; }
};

class Import : public ::testing::TestWithParam<GoodCase> {};

TEST_P(Import, TakesTheMessagesInFileOrder) {
  EXPECT_EQ(importedTexts(GetParam().bytes), GetParam().texts);
}

// Some literals are split after an escape because \x takes every hex digit that follows: in
// "\x83Deux" the D and e would be swallowed. StoredList shows that a JSON list is taken whatever
// its "active" flags say, that its texts are trimmed like lines, and that an empty one is skipped.
// ExactlyTheLimit is kMaxImportBytes - 1 letters plus the line break, so the limit itself is still
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Files, Import,
    ::testing::Values(
        GoodCase{"Lines", "Un\nDeux\n", {"Un", "Deux"}},
        GoodCase{"NoFinalLineBreak", "Un\nDeux", {"Un", "Deux"}},
        GoodCase{"BlanksAndSpacesDropped", " \t Un \r\n\r\n   \n\tDeux\t\n", {"Un", "Deux"}},
        GoodCase{"ByteOrderMark", "\xEF\xBB\xBFUn\n", {"Un"}},
        GoodCase{"LoneCarriageReturns", "Un\rDeux\r\rTrois", {"Un", "Deux", "Trois"}},
        GoodCase{
            "MixedLineEnds", "Un\r\nDeux\rTrois\nQuatre\r\n", {"Un", "Deux", "Trois", "Quatre"}},
        GoodCase{"UnicodeSpacesAtTheEnds",
                 "\xC2\xA0Un\xE3\x80\x80\n\xE2\x80\xAF\xE2\x80\x83"
                 "Deux\xC2\x85\n",
                 {"Un", "Deux"}},
        GoodCase{"MarksAtTheEnds",
                 "\xEF\xBB\xBF\xEF\xBB\xBFUn\xE2\x80\x8B\n\xE2\x80\x8E"
                 "Deux\xE2\x81\xA0\n",
                 {"Un", "Deux"}},
        GoodCase{"BlanksInsideKept",
                 "Un\xC2\xA0\xE2\x80\x8B"
                 "deux\n",
                 {"Un\xC2\xA0\xE2\x80\x8B"
                  "deux"}},
        GoodCase{"OnlyMarksIsNoMessage", "\xE2\x80\x8B\nUn\n\xE3\x80\x80\n", {"Un"}},
        GoodCase{"Accents", "Je rééquilibre mon énergie 🌿\n", {"Je rééquilibre mon énergie 🌿"}},
        GoodCase{"StoredList",
                 R"([{"id":"a","text":" Un ","active":false},{"id":"b","text":"","active":true},)"
                 R"({"id":"c","text":"Deux","active":true},)"
                 R"({"id":"d","text":"\u3000Trois\ufeff","active":true}])",
                 {"Un", "Deux", "Trois"}},
        GoodCase{"LineBeginningWithABracket",
                 "[Matin] Je respire\n{Soir} Je dors\n",
                 {"[Matin] Je respire", "{Soir} Je dors"}},
        GoodCase{"ExactlyTheLimit",
                 std::string(kMaxImportBytes - 1, 'a') + "\n",
                 {std::string(kMaxImportBytes - 1, 'a')}}),
    [](const auto& test) { return std::string(test.param.name); });

// Bytes that must be refused as a whole, with the message the user gets.
struct BadCase {
  const char* name;
  std::string bytes;
  const char* message;
  friend void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }
};

class Refused : public ::testing::TestWithParam<BadCase> {};

// Both the exception's type and its message are checked, so a refusal for a different reason fails
// the case.
TEST_P(Refused, WithAFrenchReason) {
  EXPECT_TRUE(testsupport::throwsWith<ImportError>([&] { importedTexts(GetParam().bytes); },
                                                   GetParam().message));
}

// OneBytePastTheLimit is plain letters, so only its size can be at fault. NulByte passes the
// length 7 (2 + 1 + 4) because a string built from the bare literal would stop at the NUL and
// become the valid text "Un". The JSON cases are well-formed but of the wrong shape, and must not
// fall back to being read as lines, unlike "{Soir} Je dors", which is not JSON. An empty list, an
// empty file and blanks alone share one message.
INSTANTIATE_TEST_SUITE_P(
    Files, Refused,
    ::testing::Values(
        BadCase{"OneBytePastTheLimit", std::string(kMaxImportBytes + 1, 'a'),
                "Ce fichier est trop volumineux : 1 Mo au plus."},
        BadCase{"Latin1", "Caf\xE9\n", "Ce fichier n'est pas un texte en UTF-8."},
        BadCase{"TruncatedSequence", "Un \xC3", "Ce fichier n'est pas un texte en UTF-8."},
        BadCase{"Overlong", "\xC0\xAF", "Ce fichier n'est pas un texte en UTF-8."},
        BadCase{"Surrogate", "\xED\xA0\x80", "Ce fichier n'est pas un texte en UTF-8."},
        BadCase{"NulByte", std::string("Un\0Deux", 7), "Ce fichier n'est pas un fichier texte."},
        BadCase{"ControlCharacter", "Un\x01\n", "Ce fichier n'est pas un fichier texte."},
        BadCase{"JsonObject", R"({"text":"Un"})",
                "Ce fichier n'a pas la forme d'une liste de messages."},
        BadCase{"JsonArrayOfNumbers", "[1, 2]",
                "Ce fichier n'a pas la forme d'une liste de messages."},
        BadCase{"RecordWithoutText", R"([{"id":"a"}])",
                "Ce fichier n'a pas la forme d'une liste de messages."},
        BadCase{"EmptyStoredList", "[]", "Ce fichier ne contient aucun message."},
        BadCase{"Empty", "", "Ce fichier ne contient aucun message."},
        BadCase{"OnlyBlanks", " \n\t\r\n", "Ce fichier ne contient aucun message."}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
