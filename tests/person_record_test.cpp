// SPDX-License-Identifier: GPL-3.0-or-later
// The record's fields, their widths and offsets, and the stored bytes.
#include <gtest/gtest.h>

#include "list/code_page.h"
#include "list/person_record.h"

namespace giftkeeper {
namespace {

// Checks PersonRecord by moving text and bytes through it both ways: LeftSet then ToStored for
// writing, FromStored then Content or DisplayText for reading. The expected layout is spelled out
// in numbers, so a change of any width or offset fails here before it can misread existing lists.
// The remaining tests cover blank and short records and the conversion to and from Windows-1252.
std::string Stored(const PersonRecord& record) {
    const PersonRecord::StoredForm stored = record.ToStored();
    return std::string(stored.begin(), stored.end());
}

// Takes fewer bytes than a whole record too. A literal passed here ends at its first zero byte, so
// bytes that include zero must come in a std::string.
PersonRecord FromBytes(std::string_view bytes) {
    return PersonRecord::FromStored(
        std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

struct FieldCase {
    // Qualified because the member has the same name as its type.
    giftkeeper::Field Field;
    int Width;
    int Offset;
};

class FieldLayoutTest : public ::testing::TestWithParam<FieldCase> {};

// For Age, width 3 at offset 40, the stored form must be 40 spaces, "yyy" and 761 spaces, which
// make 804. A text that spilled into the next field would show up among the spaces.
TEST_P(FieldLayoutTest, FieldKeepsItsWidthAtItsOffset) {
    const auto [field, width, offset] = GetParam();
    PersonRecord record;
    record.LeftSet(field, Text(width, u'x'));
    EXPECT_EQ(record.Content(field), Text(width, u'x')) << "a full-width text needs no fill";

    // Setting a field replaces all of its earlier text, so no 'x' may remain.
    record.LeftSet(field, Text(width, u'y') + u'z');
    EXPECT_EQ(record.Content(field), Text(width, u'y')) << "one character too many is cut";

    const std::string expected =
        std::string(offset, ' ') + std::string(width, 'y') + std::string(804 - offset - width, ' ');
    EXPECT_EQ(Stored(record), expected);
}

// Each offset is the one before plus its width: Age begins at 40 and is 3 wide, so Relation begins
// at 43. Coat ends at 764 + 40 = 804.
INSTANTIATE_TEST_SUITE_P(
    AllFields, FieldLayoutTest,
    ::testing::Values(FieldCase{Field::Name, 40, 0}, FieldCase{Field::Age, 3, 40},
                      FieldCase{Field::Relation, 40, 43}, FieldCase{Field::HomePhone, 40, 83},
                      FieldCase{Field::WorkPhone, 40, 123}, FieldCase{Field::EMail, 40, 163},
                      FieldCase{Field::Comments, 500, 203}, FieldCase{Field::Shirt, 40, 703},
                      FieldCase{Field::PantsWaist, 3, 743}, FieldCase{Field::PantsLength, 3, 746},
                      FieldCase{Field::Shoes, 5, 749}, FieldCase{Field::Hat, 5, 754},
                      FieldCase{Field::Ring, 5, 759}, FieldCase{Field::Coat, 40, 764}));

TEST(PersonRecordTest, FieldsFillTheRecordBackToBack) {
    // A running total, so a gap, an overlap or a wrong order in AllFields fails at the first field
    // it affects.
    int next = 0;
    for (Field field : AllFields) {
        EXPECT_EQ(LayoutOf(field).Offset, next);
        next += LayoutOf(field).Width;
    }
    EXPECT_EQ(next, PersonRecord::StoredSize);
}

TEST(PersonRecordTest, LeadingSpacesAreStoredButNotDisplayed) {
    PersonRecord record;
    record.LeftSet(Field::Name, u"  Ann\t ");
    // Seven characters: two spaces, three letters, the tab and a space.
    EXPECT_EQ(record.Content(Field::Name).substr(0, 7), u"  Ann\t ");
    // The last space goes and the tab before it then ends the text, as trimming stops at anything
    // but a space.
    EXPECT_EQ(record.DisplayText(Field::Name), u"Ann\t") << "only spaces are trimmed";
}

TEST(PersonRecordTest, BlankRecordIsAllSpacesAndShowsEmpty) {
    PersonRecord record;
    // Gives SetBlank something to clear, since a new record might be blank already.
    record.LeftSet(Field::Comments, u"something");
    record.SetBlank();
    EXPECT_EQ(Stored(record), std::string(804, ' '));
    for (Field field : AllFields) {
        EXPECT_EQ(record.DisplayText(field), u"");
    }
}

TEST(PersonRecordTest, EveryByteValueSurvivesReadAndWrite) {
    std::string bytes(804, ' ');
    // 804 is more than three times 256, so each byte value occurs at least three times, those
    // without a Windows-1252 character included.
    for (int index = 0; index < 804; ++index) {
        bytes[index] = static_cast<char>(index % 256);
    }
    EXPECT_EQ(Stored(FromBytes(bytes)), bytes);
}

TEST(PersonRecordTest, StoredBytesAreWindows1252) {
    const PersonRecord record = FromBytes("\x80\x81\x8A\x9F\xE9\xFF");
    // 81 has no character in Windows-1252 and is read as U+0081, so that it can be written back
    // unchanged.
    EXPECT_EQ(record.Content(Field::Name).substr(0, 6), u"\u20AC\u0081\u0160\u0178\u00E9\u00FF");

    PersonRecord written;
    written.LeftSet(Field::Name, u"Jos\u00E9 \u0416 \u201C");
    // Each character gives one byte, the replaced one too, so what follows the '?' keeps its
    // place: eight characters, eight bytes.
    EXPECT_EQ(Stored(written).substr(0, 8), "Jos\xE9 ? \x93") << "unstorable becomes '?'";
}

TEST(PersonRecordTest, ShortStoredRecordReadsAsBytesThenSpaces) {
    const PersonRecord record = FromBytes("Ann");
    // The 3 bytes given and 801 spaces make up the full 804.
    EXPECT_EQ(Stored(record), "Ann" + std::string(801, ' '));
}

// Records are converted in pieces, the pieces that need the code page found by testing many
// characters at once: a character that needs it, alone in a record of plain text, at every place.
TEST(PersonRecordTest, ACodedCharacterAloneAtAnyPlaceIsConverted) {
    // 7F is the last plain character and 80 the first that needs the table, so both sides of the
    // border are tried. The last row works in one direction only: U+0416 is written as '?', but
    // '?' is read as itself.
    const struct {
        unsigned char Byte;
        char16_t Character;
    } cases[] = {{0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x9F, u'\u0178'},
                 {0xFF, u'\u00FF'}, {0x7F, u'\u007F'}, {'?', u'\u0416'}};
    for (const auto& [byte, character] : cases) {
        for (int place = 0; place < 804; ++place) {
            std::string bytes(804, 'a');
            bytes[place] = static_cast<char>(byte);
            const PersonRecord read = FromBytes(bytes);
            std::u16string characters;
            // The fields lie back to back in this order, so joining them makes an index into the
            // text equal to the byte's place in the record.
            for (const Field field : AllFields) {
                characters += read.Content(field);
            }
            // For that one-way row the reading check is left out, as the byte does not give the
            // character back.
            if (character != u'\u0416') {
                ASSERT_EQ(characters[place], character) << "byte " << int(byte) << " at " << place;
                ASSERT_EQ(Stored(read), bytes) << "byte " << int(byte) << " at " << place;
            }
            std::u16string written(804, u'a');
            written[place] = character;
            PersonRecord record;
            for (const Field field : AllFields) {
                // Cuts the text at the field borders, so the odd character lands in the field that
                // covers its place.
                record.LeftSet(field, std::u16string_view(written).substr(LayoutOf(field).Offset,
                                                                          LayoutOf(field).Width));
            }
            ASSERT_EQ(Stored(record), bytes) << "character at " << place;
        }
    }
}

}  // namespace
}  // namespace giftkeeper
