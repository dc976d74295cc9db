// SPDX-License-Identifier: GPL-3.0-or-later
// The readers and the writers of CSV and vCard on their own: the rules an imported value is
// stored by, small vCards as phones and address books write them and the records they give, a
// list of every kind of text written and read back unchanged, and input that cannot be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "every_kind_of_person.h"
#include "exchange/csv_format.h"
#include "exchange/exchange.h"
#include "exchange/person_uid.h"
#include "exchange/stored_value.h"
#include "imported_fields.h"
#include "list/code_page.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// ---- The rules a value is stored by ---------------------------------------------------------

struct ValueCase {
    // Becomes the last part of the test's name through the lambda at the end of the suite.
    // GoogleTest accepts only letters, digits and underscores there and wants each name once per
    // suite, so a new case needs its own single word.
    std::string Name;
    // The type is written with its namespace because the member has the same name. A bare Field
    // here would change meaning inside the struct, which compilers may reject.
    giftkeeper::Field Field;
    std::string Value;   // UTF-8, as imported
    std::string Stored;  // UTF-8, what the field then holds without its padding
    // The value SetImported must return. It is true only where something was lost or replaced: a
    // character turned to "?", text cut, a line break or tab turned into a space. Composing an
    // accent, writing line breaks as CR LF or dropping spaces past the width counts as no change.
    bool Changed;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside the
// struct. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const ValueCase& value, std::ostream* out) {
    *out << value.Name;
}

class StoredValueTest : public ::testing::TestWithParam<ValueCase> {};

// Each case sets one field of a fresh record and reads it back through the exporting side, so the
// stored text is checked as an export would see it. The return value and the text are separate
// expectations, and a failure of one still shows the other.
TEST_P(StoredValueTest, IsStoredByTheWindowsRulesAndAChangeIsToldApart) {
    const ValueCase& value = GetParam();
    PersonRecord person;
    EXPECT_EQ(SetImported(person, value.Field, value.Value), value.Changed);
    EXPECT_EQ(ExportedText(person, value.Field), value.Stored);
}

// The cases come in pairs around a limit. Age holds three characters, so "1234" loses its 4 and is
// reported, while "12" with six spaces loses nothing. Comments hold 500: after 499 letters a line
// break needs two places, CR and LF, and only one is left, so the text stops at 499. Literals such
// as "\xA8" "e" are split because a hex escape would otherwise take the following e as another
// digit.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredValueTest,
    ::testing::Values(
        ValueCase{"Plain", Field::Name, "Ann Smith", "Ann Smith", false},
        ValueCase{"LeadingSpacesStay", Field::Name, "  Ann", "  Ann", false},
        ValueCase{"CombiningAccentComposed", Field::Name, "Zoe\xCC\x88", "Zo\xC3\xAB", false},
        ValueCase{"EuroAndQuotesOfTheCodePage", Field::Relation,
                  "\xE2\x82\xAC 5 \xE2\x80\x9Cgift\xE2\x80\x9D",
                  "\xE2\x82\xAC 5 \xE2\x80\x9Cgift\xE2\x80\x9D", false},
        ValueCase{"GreekBecomesQuestionMark", Field::Name, "\xCE\xA9mega", "?mega", true},
        ValueCase{"EmojiIsOneQuestionMark", Field::Name, "Bo \xF0\x9F\x98\x80!", "Bo ?!", true},
        ValueCase{"CombiningMarkWithNoComposedFormIsUnstorable", Field::Name, "q\xCC\x81", "q?",
                  true},
        ValueCase{"CutAtTheWidth", Field::Age, "1234", "123", true},
        ValueCase{"SpacesPastTheWidthAreNoLoss", Field::Age, "12      ", "12", false},
        ValueCase{"CommentLineBreaksBecomeCrLf", Field::Comments,
                  "a\nb\rc\r\nd\xE2\x80\xA8"
                  "e",
                  "a\r\nb\r\nc\r\nd\r\ne", false},
        ValueCase{"LineBreakInAOneLineFieldIsASpace", Field::Name, "Ann\r\nSmith", "Ann Smith",
                  true},
        ValueCase{"TabInAOneLineFieldIsASpaceAsTheBoxStoresIt", Field::Name, "Ann\tLee", "Ann Lee",
                  true},
        ValueCase{"LineBreakAtTheEndOfAOneLineFieldIsDropped", Field::Relation, "Aunt\n", "Aunt",
                  true},
        ValueCase{"TabInCommentsStays", Field::Comments, "tea\tcake", "tea\tcake", false},
        ValueCase{"CommentsCutNeverKeepHalfALineBreak", Field::Comments,
                  std::string(499, 'x') + "\nmore", std::string(499, 'x'), true},
        ValueCase{"CommentsCutAtTheirWidth", Field::Comments, std::string(501, 'x'),
                  std::string(500, 'x'), true}),
    [](const auto& info) { return info.param.Name; });

// ---- CSV -----------------------------------------------------------------------------------

TEST(CsvTest, ColumnsAreMatchedByNameInAnyCaseAndOrderAndTheRestNoted) {
    // Each row tries one rule. The byte order mark must not become part of the first column's
    // name, and the spaces around NAME are ignored. The blank line and the row of bare commas give
    // no person. Bo's row is shorter than the header, and the last row has a line break inside
    // quotes and no line end of its own.
    const ImportedPeople imported = ReadPeople(
        "\xEF\xBB\xBF"
        "e-mail, NAME ,Nickname,Pants Length\r\n"
        "ann@example.org,Ann,Annie,32\r\n"
        "\r\n"
        "bo@example.org,\"Bo, \"\"the\"\" Builder\"\n"
        ",,,\n"
        ",\"Cy\nCyrus\"");
    // Three people come out of five rows after the header. Annie appears nowhere because her
    // column matched no field, and the break inside the quoted name has become a space, since Name
    // is a field of one line.
    EXPECT_THAT(PeopleOf(imported), ElementsAre(Fields{{Field::EMail, "ann@example.org"},
                                                       {Field::Name, "Ann"},
                                                       {Field::PantsLength, "32"}},
                                                Fields{{Field::EMail, "bo@example.org"},
                                                       {Field::Name, "Bo, \"the\" Builder"}},
                                                Fields{{Field::Name, "Cy Cyrus"}}));
    EXPECT_THAT(NoteTexts(imported),
                ElementsAre("1: column \"Nickname\" is no field of the list; left out",
                            "6: Name stored as \"Cy Cyrus\""));
}

TEST(CsvTest, WritesTheHeaderAndQuotesOnlyWhereNeeded) {
    PersonRecord person;
    person.LeftSet(Field::Name, u"Ann");
    person.LeftSet(Field::Relation, u" Aunt");
    person.LeftSet(Field::Comments, u"Likes \"tea\", cake\r\nand more");
    // The second, empty record must leave no trace: the expected text ends after Ann's row,
    // without a row of thirteen commas.
    const std::string csv = ExportPeople(ExportFormat::Csv, std::vector{person, PersonRecord()});
    // Ann needs no quotes. Aunt gets them for the leading space, the comments for their quotes,
    // comma and line break, and a quote inside is doubled. The row has a cell for each of the
    // fourteen columns, so the seven commas after the comments stand for seven empty sizes.
    EXPECT_EQ(csv,
              "Name,Age,Relation,Home Phone,Work Phone,E-Mail,Comments,Shirt,Pants Waist,"
              "Pants Length,Shoes,Hat,Ring,Coat\r\n"
              "Ann,,\" Aunt\",,,,\"Likes \"\"tea\"\", cake\r\nand more\",,,,,,,\r\n");
}

// ---- vCard ---------------------------------------------------------------------------------

struct CardCase {
    std::string Name;
    std::string Text;
    // The expected records in the order of the cards. Only fields that hold something are listed,
    // so a card with an empty FN has no Name entry here.
    std::vector<Fields> People;
};

void PrintTo(const CardCase& card, std::ostream* out) {
    *out << card.Name;
}

class VCardFixtureTest : public ::testing::TestWithParam<CardCase> {};

// ReadPeople gets the text alone, with no format named, so it must tell a card from CSV by the
// content. Notes are not compared here: the ORG, ADR and URL lines in the cards are left out of
// the records without these cases checking what is said about them.
TEST_P(VCardFixtureTest, GivesItsRecords) {
    EXPECT_EQ(PeopleOf(ReadPeople(GetParam().Text)), GetParam().People);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, VCardFixtureTest,
    ::testing::Values(
        // vCard 4.0's own example, cut down: typed phones as URIs, a structured name beside FN.
        CardCase{"Version4",
                 "BEGIN:VCARD\r\n"
                 "VERSION:4.0\r\n"
                 "FN:Simon Perreault\r\n"
                 "N:Perreault;Simon;;;ing. jr,M.Sc.\r\n"
                 "BDAY:--0203\r\n"
                 "ORG;TYPE=work:Viagenie\r\n"
                 "ADR;TYPE=work:;Suite D2-630;2875 Laurier;\r\n"
                 " Quebec;QC;G1V 2M2;Canada\r\n"
                 "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-418-656-9254;ext=102\r\n"
                 "TEL;VALUE=uri;TYPE=\"work,cell,voice,video,text\":tel:+1-418-262-6501\r\n"
                 "EMAIL;TYPE=work:simon.perreault@viagenie.ca\r\n"
                 "URL;TYPE=home:http://nomis80.org\r\n"
                 "END:VCARD\r\n",
                 {{{Field::Name, "Simon Perreault"},
                   {Field::WorkPhone, "+1-418-656-9254;ext=102"},
                   {Field::EMail, "simon.perreault@viagenie.ca"}}}},
        // vCard 3.0's examples: two cards in one file, types in any case, the first EMAIL.
        CardCase{"Version3TwoCards",
                 "BEGIN:vCard\r\n"
                 "VERSION:3.0\r\n"
                 "FN:Frank Dawson\r\n"
                 "ORG:Lotus Development Corporation\r\n"
                 "TEL;TYPE=VOICE,MSG,WORK:+1-919-676-9515\r\n"
                 "TEL;TYPE=FAX,WORK:+1-919-676-9564\r\n"
                 "EMAIL;TYPE=INTERNET,PREF:Frank_Dawson@Lotus.com\r\n"
                 "EMAIL;TYPE=INTERNET:fdawson@earthlink.net\r\n"
                 "END:vCard\r\n"
                 "\r\n"
                 "BEGIN:vCard\r\n"
                 "VERSION:3.0\r\n"
                 "FN:Tim Howes\r\n"
                 "TEL;TYPE=VOICE,MSG,WORK:+1-415-937-3419\r\n"
                 "TEL;TYPE=HOME:+1-415-555-0100\r\n"
                 "NOTE:Likes chess\\, go\\; and\\nlong walks\r\n"
                 "END:vCard\r\n",
                 {{{Field::Name, "Frank Dawson"},
                   {Field::WorkPhone, "+1-919-676-9515"},
                   {Field::EMail, "Frank_Dawson@Lotus.com"}},
                  {{Field::Name, "Tim Howes"},
                   {Field::HomePhone, "+1-415-555-0100"},
                   {Field::WorkPhone, "+1-415-937-3419"},
                   {Field::Comments, "Likes chess, go; and\r\nlong walks"}}}},
        // A phone's vCard 2.1: bare types, quoted-printable UTF-8 with a soft line break, a
        // name only in N, and phones of no type filling Home, then Work.
        CardCase{"Version21QuotedPrintable",
                 "BEGIN:VCARD\r\n"
                 "VERSION:2.1\r\n"
                 "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;Dr.;\r\n"
                 "TEL;CELL:+49 170 1234567\r\n"
                 "TEL;VOICE:+49 30 1234567\r\n"
                 "TEL;FAX:+49 30 7654321\r\n"
                 "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9 au lait=0D=0ASize=\r\n"
                 "s run small\r\n"
                 "X-GIFTKEEPER-SHOES:44\r\n"
                 "END:VCARD\r\n",
                 {{{Field::Name, "Dr. J\xC3\xBCrgen M\xC3\xBCller"},
                   {Field::HomePhone, "+49 170 1234567"},
                   {Field::WorkPhone, "+49 30 1234567"},
                   {Field::Comments, "Caf\xC3\xA9 au lait\r\nSizes run small"},
                   {Field::Shoes, "44"}}}},
        // vCard 2.1 in Latin-1, as older phones write it, with LF line ends.
        CardCase{"Version21Latin1",
                 "BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:"
                 "Ren=E9e\nTEL;HOME;VOICE:555-0101\nEND:VCARD\n",
                 {{{Field::Name,
                    "Ren\xC3\xA9"
                    "e"},
                   {Field::HomePhone, "555-0101"}}}},
        // A folded line, a group prefix and an empty FN: a person without a name is kept.
        CardCase{"FoldedGroupedAndNameless",
                 "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\r\nitem1.EMAIL:some.body.with.long.addr\r\n"
                 "\tess@example.org\r\nEND:VCARD\r\n",
                 {{{Field::EMail, "some.body.with.long.address@example.org"}}}}),
    [](const auto& info) { return info.param.Name; });

TEST(VCardTest, WritesVersion4EscapedAndFoldedAt75Octets) {
    PersonRecord person;
    person.LeftSet(Field::Name, u"Ann; Smith, \\ Jr.");
    person.LeftSet(Field::HomePhone, u"555-0101");
    // Seventy accented letters take 140 octets in UTF-8, so NOTE cannot fit on one line and has to
    // be folded. The line break inside the value must come out as an escaped \n and not as a real
    // line end.
    person.LeftSet(Field::Comments, std::u16string(70, u'\u00E9') + u"\r\nend");
    person.LeftSet(Field::Ring, u"7");
    const std::string card = ExportPeople(ExportFormat::VCard, std::vector{person});
    std::string unfolded;
    std::size_t start = 0;
    // Walks the card from one CR LF to the next. When no more is found, start is left just past
    // the last one, which the check after the loop relies on.
    for (std::size_t end; (end = card.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = card.substr(start, end - start);
        // The limit counts octets, not characters, and leaves out the CR LF, which substr has
        // already dropped. The space that opens a continuation line does count.
        EXPECT_LE(line.size(), 75u) << line;
        // A fold between the two octets of an accented letter would leave half of it on each line,
        // and both lines would then be invalid UTF-8.
        EXPECT_EQ(InvalidUtf8At(line), std::string::npos) << "a character split: " << line;
        // Undoes the folding by the format's own rule: a line that starts with a space continues
        // the one before, less that single space. Any other line is set off by a newline in front,
        // which is why the expected text begins with one.
        unfolded += line.starts_with(' ') ? line.substr(1) : "\n" + line;
    }
    EXPECT_EQ(start, card.size()) << "every line ends in CR LF";
    std::string accents;
    for (int index = 0; index < 70; ++index) {
        accents += "\xC3\xA9";
    }
    // The UID is computed and not spelled out, with 1 for the first person of that name in the
    // list. The semicolon, comma and backslash in the name must each have gained a backslash, and
    // the fields that are empty give no line.
    EXPECT_EQ(unfolded,
              "\nBEGIN:VCARD\nVERSION:4.0\nFN:Ann\\; Smith\\, \\\\ Jr.\nTEL;TYPE=home:555-0101"
              "\nNOTE:" +
                  accents + "\\nend\nX-GIFTKEEPER-RING:7\nUID:" + PersonUid(person, 1) +
                  "\nEND:VCARD");
    // Checks the reader against the same folded, escaped text, so that a change to one side alone
    // is caught here.
    EXPECT_EQ(PeopleOf(ReadPeople(card)), std::vector{FieldsOf(person)});
}

TEST(VCardTest, NotesWhatItLeftOutAndWhatItChanged) {
    // The first home number is kept and the second is noted, even though Work Phone is empty. A
    // number marked home does not move to the other field, unlike the unmarked numbers in the 2.1
    // card above. The Greek letter has no place in the code page and arrives as "?".
    const ImportedPeople imported = ReadPeople(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xCE\xA9 Smith\r\nN:Smith;\xCE\xA9;;;\r\n"
        "ORG:Acme\r\nTEL;TYPE=home:1\r\nTEL;TYPE=home:2\r\nEND:VCARD\r\n");
    // In line order; the N says no more than the FN, so it goes without a word.
    EXPECT_THAT(NoteTexts(imported),
                ElementsAre("3: card 1, Name stored as \"? Smith\"", "5: card 1, ORG left out",
                            "7: card 1, home number \"2\" left out: Home Phone holds \"1\""));
}

// ---- Written and read back -------------------------------------------------------------------

class RoundTripTest : public ::testing::TestWithParam<ExportFormat> {};

// Works for every format the suite is given: write the list, read the text back and compare. It
// passes only if the writer's escaping and the reader's unescaping are exact opposites for each
// kind of text in the list.
TEST_P(RoundTripTest, GivesEveryRecordBackByteForByteWithNothingNoted) {
    const std::vector<PersonRecord> people = EveryKindOfPerson();
    std::vector<PersonRecord> withEmpty = people;
    // The empty record goes between others and not at the end, so that a reader or writer that
    // handled it wrongly would shift the people after it. Inserting at begin() + 1 needs a list
    // with at least one person.
    withEmpty.insert(withEmpty.begin() + 1, PersonRecord());
    const ImportedPeople imported = ReadPeople(ExportPeople(GetParam(), withEmpty));
    // Must be an ASSERT: the loop below indexes the imported people by the size of the original
    // list and would run past the end if fewer had come back.
    ASSERT_EQ(imported.People.size(), people.size()) << "the empty person is left out";
    for (std::size_t index = 0; index < people.size(); ++index) {
        EXPECT_EQ(imported.People[index].ToStored(), people[index].ToStored()) << index;
    }
    // ElementsAre with no arguments matches only an empty list and prints the notes it finds on
    // failure. Leaving out the empty person must not be noted either.
    EXPECT_THAT(NoteTexts(imported), ElementsAre());
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest,
                         ::testing::Values(ExportFormat::Csv, ExportFormat::VCard,
                                           ExportFormat::VCard3),
                         [](const auto& info) {
                             // Every value that is neither Csv nor VCard is called VCard3 here. A
                             // further format added to the list needs its own branch, or two tests
                             // would get the same name, which GoogleTest refuses.
                             return info.param == ExportFormat::Csv     ? "Csv"
                                    : info.param == ExportFormat::VCard ? "VCard"
                                                                        : "VCard3";
                         });

// ---- Input that cannot be read -----------------------------------------------------------------

std::string RandomBytes() {
    // The seed is fixed, and the standard defines the sequence of mt19937 exactly, so the bytes
    // are the same on every run and platform. The line and message expected for this input belong
    // to these bytes.
    std::mt19937 generator(20261225);
    std::string bytes(4096, '\0');
    for (char& byte : bytes) {
        // The generator gives 32 bits at a time; the cast keeps the lowest eight, so any byte can
        // occur, including zero and line ends.
        byte = static_cast<char>(generator());
    }
    return bytes;
}

struct BadCase {
    std::string Name;
    std::string Bytes;
    // Counted from 1. Where the trouble spans several lines it is the line where the broken part
    // starts: the BEGIN of the card that never ends, the line of the quote that is never closed,
    // or the first line of a record with a break inside quotes.
    std::int64_t Line;
    // Only a part of the message, so its wording can change around this text without breaking the
    // test.
    std::string Message;
};

void PrintTo(const BadCase& bad, std::ostream* out) {
    *out << bad.Name;
}

class BadImportTest : public ::testing::TestWithParam<BadCase> {};

// An input that is read without an error reaches FAIL, which ends the test as failed. Only
// ImportError is caught; any other exception leaves the body, and GoogleTest reports it as a
// failure.
TEST_P(BadImportTest, IsAnErrorNamingTheLine) {
    try {
        ReadPeople(GetParam().Bytes);
        FAIL() << "read";
    } catch (const ImportError& error) {
        EXPECT_EQ(error.Line(), GetParam().Line);
        EXPECT_THAT(error.what(), HasSubstr(GetParam().Message));
    }
}

// Three cases mix encodings. In two, a correct two-byte character comes before the lone EB byte,
// so the text cannot be taken for Windows-1252 from the start; in the third the byte order mark
// alone settles that it must be UTF-8. A row with more cells than the header is an error, while
// the CSV test above shows that a shorter one is accepted.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadImportTest,
    ::testing::Values(
        BadCase{"EmptyFile", "", 1, "empty"}, BadCase{"OnlyBlankLines", "\r\n\r\n", 1, "empty"},
        BadCase{"TruncatedCard",
                "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Bo", 5,
                "no END:VCARD"},
        BadCase{"CardInsideACard", "BEGIN:VCARD\r\nFN:A\r\nBEGIN:VCARD\r\n", 3, "inside"},
        BadCase{"TextBetweenCards", "BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nhello\r\n", 4,
                "BEGIN:VCARD"},
        // UTF-8 up to a byte that is not: neither UTF-8 nor Windows-1252 throughout.
        BadCase{"CardsTurningFromUtf8",
                "BEGIN:VCARD\r\nFN:Zo\xC3\xAB\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Zo\xEB\r\n"
                "END:VCARD\r\n",
                5, "not UTF-8"},
        BadCase{"UnknownCharacterSet",
                "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=KOI8-R:x\r\nEND:VCARD\r\n", 3, "KOI8-R"},
        BadCase{"UnclosedQuote", "Name,Age\r\nAnn,3\r\n\"Bob,4\r\nCy,5\r\n", 3, "never closed"},
        BadCase{"TextAfterAClosingQuote", "Name\r\n\"Ann\"x\r\n", 2, "after the closing quote"},
        BadCase{"MoreCellsThanTheHeader", "Name,Age\r\nAnn,3\r\n\"Bo\r\nB\",4,x\r\n", 3, "3 cells"},
        BadCase{"MarkedUtf8ThatIsNot", "\xEF\xBB\xBFName\r\nAnn\r\nZo\xEB\r\n", 3, "not UTF-8"},
        BadCase{"CsvTurningFromUtf8", "Name\r\nZo\xC3\xAB\r\nZo\xEB\r\n", 3, "not UTF-8"},
        BadCase{"HeaderOfNoField", "First,Last\r\nAnn,Smith\r\n", 1, "none of the list's columns"},
        BadCase{"RandomBytes", RandomBytes(), 1, "none of the list's columns"}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace giftkeeper
