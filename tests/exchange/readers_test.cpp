// SPDX-License-Identifier: GPL-3.0-or-later
// The readers on the files people have: a small file of each address book and spreadsheet, in
// the encodings and separators they write, with the records it must give; birthdays and the Age
// they give; the kinds of the notes; and the same people and notes however the input is cut
// into pieces, read no further ahead than a row needs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "exchange/birthday.h"
#include "exchange/exchange.h"
#include "exchange/people_reader.h"
#include "exchange/stored_value.h"
#include "imported_fields.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;

// Feeds byte strings to ReadPeople and compares the fields and notes that come out with tables
// written by hand, then tests ReadBirthday and AgeOn by themselves. Ages depend on the day of the
// import, so this fixed day is passed in wherever one is needed and the expected ages never drift
// with the clock. The tests use ReadPeople in two ways: given a string it returns everything in an
// ImportedPeople, given a ByteSource and a PeopleSink it hands over people and notes while it
// reads. The second way is what lets the tests choose the size of the pieces and measure how far
// ahead the reader is.
constexpr ReadingDay Today{2026, 12, 21};

// "Unicode text" as a spreadsheet saves it: UTF-16, little-endian, with a byte-order mark;
// or big-endian.
std::string Utf16WithBom(std::u16string_view text, bool bigEndian = false) {
    // The mark is U+FEFF written in the chosen byte order, so its two bytes tell a reader which
    // order follows.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        // Each UTF-16 unit becomes two bytes: U+20AC gives AC 20 in little-endian order and 20 AC
        // in big-endian. A character beyond U+FFFF is already two units in `text`, so U+1F600 goes
        // out as D83D and then DE00, each in the same byte order.
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// ---- One file of each writer -----------------------------------------------------------------

struct WriterCase {
    // Also becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    std::string Name;
    // The input exactly as a reader meets it, byte-order mark and encoding included.
    std::string Bytes;
    // The fields in UTF-8 whatever the encoding of the input. A field that came out empty must be
    // missing here, as FieldsOf leaves it out.
    std::vector<Fields> People;
    // The order counts, since the whole vector is compared.
    std::vector<std::string> Notes;  // "line: text"
};

// GoogleTest finds this by the argument's type and calls it when a test fails; without it the
// message would show the case as raw bytes.
void PrintTo(const WriterCase& file, std::ostream* out) {
    *out << file.Name;
}

std::vector<WriterCase> WriterFiles() {
    using F = Field;
    // Mobile numbers show how the cases build on each other: one takes Home Phone if that is free,
    // a second takes Work Phone, and when both are held by others it is left out with a note. Some
    // literals are split in the middle of a word, as in `"Gr\xFC\xDF"` and `"e \x80 5"`, because a
    // hex escape takes in every hex digit that follows it and would swallow the "e".
    return {
        {"GoogleOlderHeader",
         "Name,Given Name,Additional Name,Family Name,Birthday,Notes,Group Membership,"
         "E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,"
         "Phone 2 - Value,Phone 3 - Type,Phone 3 - Value\r\n"
         "Ann Lee,Ann,,Lee,1990-05-17,Likes tea,* myContacts,* Home ::: Work,"
         "ann@example.org ::: ann@work.example,Mobile,+1 555 0100,* Work,+1 555 0199,Work,"
         "+1 555 0198\r\n"
         ",Bo,,Ng,,,,,,Home Fax,+1 555 0177,,,,\r\n",
         {{{F::Name, "Ann Lee"},
           {F::Age, "36"},
           {F::HomePhone, "+1 555 0100"},
           {F::WorkPhone, "+1 555 0199"},
           {F::EMail, "ann@example.org"},
           {F::Comments, "Likes tea"}},
          {{F::Name, "Bo Ng"}}},
         {"1: column \"Group Membership\" is no field of the list; left out",
          "2: Age 36 from the birthday \"1990-05-17\", on the day of the import",
          "2: e-mail \"ann@work.example\" left out; E-Mail holds \"ann@example.org\"",
          "2: mobile number \"+1 555 0100\" stored in Home Phone",
          "2: work number \"+1 555 0198\" left out: Work Phone holds \"+1 555 0199\"",
          "3: fax or pager number \"+1 555 0177\" left out: the list keeps no such number"}},
        {"GoogleNewerHeader",
         "First Name,Middle Name,Last Name,Nickname,Birthday,Notes,Labels,E-mail 1 - Label,"
         "E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value\r\n"
         "Bo,J.,Chan,Bobby,--04-12,\"Two\nlines\",* myContacts,* Home,bo@example.org,Mobile,"
         "+44 7700 900123 ::: +44 7700 900456\r\n",
         {{{F::Name, "Bo J. Chan"},
           {F::HomePhone, "+44 7700 900123"},
           {F::WorkPhone, "+44 7700 900456"},
           {F::EMail, "bo@example.org"},
           {F::Comments, "Two\r\nlines"}}},
         {"1: 2 columns are no fields of the list; left out: \"Nickname\" and \"Labels\"",
          "2: birthday \"--04-12\" has no year; no Age",
          "2: mobile number \"+44 7700 900123\" stored in Home Phone",
          "2: mobile number \"+44 7700 900456\" stored in Work Phone"}},
        // Windows-1252, as Outlook saves it; a person with no home phone is there too.
        {"OutlookInWindows1252",
         "First Name,Middle Name,Last Name,Company,E-mail Address,E-mail Type,Home Phone,"
         "Business Phone,Mobile Phone,Primary Phone,Birthday,Notes\r\n"
         "J\xFCrgen,,M\xFCller,Acme,j@example.de,SMTP,,+49 30 1234,+49 170 555,,4/12/1985,"
         "\"Gr\xFC\xDF"
         "e \x80 5\"\r\n"
         "Eva,,Braun,,,,,,,+49 89 777,0/0/00,\r\n",
         {{{F::Name, "J\xC3\xBCrgen M\xC3\xBCller"},
           {F::Age, "41"},
           {F::HomePhone, "+49 170 555"},
           {F::WorkPhone, "+49 30 1234"},
           {F::EMail, "j@example.de"},
           {F::Comments,
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC 5"}},
          {{F::Name, "Eva Braun"}, {F::HomePhone, "+49 89 777"}}},
         {"1: column \"Company\" is no field of the list; left out",
          "2: the file is not UTF-8 text; read as Windows-1252",
          "2: Age 41 from the birthday \"4/12/1985\", on the day of the import",
          "2: mobile number \"+49 170 555\" stored in Home Phone"}},
        // A trailing comma on every line; born the day after the import's day.
        {"ThunderbirdTrailingComma",
         "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Work Phone,"
         "Home Phone,Fax Number,Pager Number,Mobile Number,Birth Year,Birth Month,Birth Day,"
         "Notes,\r\n"
         "Cy,Dee,Cy Dee,,cy@example.net,,,,,,+1 555 0111,1970,12,22,,\r\n"
         "Di,Fox,,,,,,,,,,,,,,\r\n",
         {{{F::Name, "Cy Dee"},
           {F::Age, "55"},
           {F::HomePhone, "+1 555 0111"},
           {F::EMail, "cy@example.net"}},
          {{F::Name, "Di Fox"}}},
         {"1: column \"Nickname\" is no field of the list; left out",
          "2: Age 55 from the birthday \"1970-12-22\", on the day of the import",
          "2: mobile number \"+1 555 0111\" stored in Home Phone"}},
        // A German spreadsheet: semicolons, Windows-1252, the list's own header.
        {"SpreadsheetWithSemicolons",
         "Name;Age;Relation;Comments\r\nM\xFCller;44;Onkel;\"Mag Kaffee; schwarz\"\r\n",
         {{{F::Name, "M\xC3\xBCller"},
           {F::Age, "44"},
           {F::Relation, "Onkel"},
           {F::Comments, "Mag Kaffee; schwarz"}}},
         {"2: the file is not UTF-8 text; read as Windows-1252"}},
        // A spreadsheet that names its separator first; the list's header with a birthday.
        {"SpreadsheetNamingItsSeparator",
         "sep=;\r\nName;Birthday;Ring\r\nAnn;17.5.1990;6,5\r\n",
         {{{F::Name, "Ann"}, {F::Age, "36"}, {F::Ring, "6,5"}}},
         {"3: Age 36 from the birthday \"17.5.1990\", on the day of the import"}},
        {"UnicodeTextWithTabs",
         Utf16WithBom(u"Name\tE-Mail\tRing\r\nZo\u00EB \u20AC\tzoe@example.org\t7\r\n"),
         {{{F::Name, "Zo\xC3\xAB \xE2\x82\xAC"}, {F::EMail, "zoe@example.org"}, {F::Ring, "7"}}},
         {}},
        // Big-endian, with a character beyond the code page's reach in a surrogate pair.
        {"Utf16BigEndianVCard",
         Utf16WithBom(u"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ol\u00E1 \U0001F600\r\nEND:VCARD\r\n",
                      true),
         {{{F::Name, "Ol\xC3\xA1 ?"}}},
         {"3: card 1, Name stored as \"Ol\xC3\xA1 ?\""}},
        {"OneMoreEmptyCell",
         "\xEF\xBB\xBFName,Age\r\nAnn,3,\r\nBo,4,,\r\n",
         {{{F::Name, "Ann"}, {F::Age, "3"}}, {{F::Name, "Bo"}, {F::Age, "4"}}},
         {}},
        // ---- vCards
        {"PreferredEMailOfEachVersion",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nEMAIL;PREF=2:two@example.org\r\n"
         "EMAIL;PREF=1:one@example.org\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nEMAIL;TYPE=INTERNET:first@example.org\r\n"
         "EMAIL;type=INTERNET;type=pref:pref@example.org\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Cy\r\nEMAIL;INTERNET:first@example.org\r\n"
         "EMAIL;INTERNET;PREF:pref@example.org\r\nEND:VCARD\r\n",
         {{{F::Name, "Ann"}, {F::EMail, "one@example.org"}},
          {{F::Name, "Bo"}, {F::EMail, "pref@example.org"}},
          {{F::Name, "Cy"}, {F::EMail, "pref@example.org"}}},
         {"4: card 1, e-mail \"two@example.org\" left out; E-Mail holds \"one@example.org\"",
          "10: card 2, e-mail \"first@example.org\" left out; E-Mail holds \"pref@example.org\"",
          "16: card 3, e-mail \"first@example.org\" left out; E-Mail holds \"pref@example.org\""}},
        {"HomeWorkAndMobile",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dee\r\nTEL;TYPE=CELL:+1 555 0001\r\n"
         "TEL;TYPE=HOME:+1 555 0002\r\nTEL;TYPE=WORK,VOICE:+1 555 0003\r\nEND:VCARD\r\n",
         {{{F::Name, "Dee"}, {F::HomePhone, "+1 555 0002"}, {F::WorkPhone, "+1 555 0003"}}},
         {"4: card 1, mobile number \"+1 555 0001\" left out: Home Phone and Work Phone hold "
          "others"}},
        {"AppleItemLabels",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Eng;Flo;;;\r\nFN:Flo Eng\r\n"
         "item1.TEL;type=pref:+1 555 0010\r\nitem1.X-ABLabel:_$!<Work>!$_\r\n"
         "item2.TEL:+1 555 0020\r\nitem2.X-ABLabel:_$!<Mobile>!$_\r\n"
         "BDAY;X-APPLE-OMIT-YEAR=1604:1604-03-09\r\nEND:VCARD\r\n",
         {{{F::Name, "Flo Eng"}, {F::HomePhone, "+1 555 0020"}, {F::WorkPhone, "+1 555 0010"}}},
         {"7: card 1, mobile number \"+1 555 0020\" stored in Home Phone",
          "9: card 1, birthday \"1604-03-09\" has no year; no Age"}},
        {"CellOnly",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Gus\r\nTEL;VALUE=uri;TYPE=cell:tel:+1-555-0030\r\n"
         "BDAY:19800101\r\nEND:VCARD\r\n",
         {{{F::Name, "Gus"}, {F::Age, "46"}, {F::HomePhone, "+1-555-0030"}}},
         {"4: card 1, mobile number \"+1-555-0030\" stored in Home Phone",
          "5: card 1, Age 46 from the birthday \"19800101\", on the day of the import"}},
        // A common phone writer's quoted-printable: soft breaks followed by a folding space.
        {"QuotedPrintableSoftBreaksWithFoldingSpace",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Hal\r\n"
         "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Budget: 50 =\r\n =E2=82=AC=0D=0ALast l=\r\n"
         " ine=0D=0A=\r\n =E2=80=93 end\r\nEND:VCARD\r\n",
         {{{F::Name, "Hal"},
           {F::Comments, "Budget: 50 \xE2\x82\xAC\r\nLast line\r\n\xE2\x80\x93 end"}}},
         {}},
        {"NamelessCardAmongOthers",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ida\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:+1 555 0040\r\nORG:Acme\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n"
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Jo\r\nEND:VCARD\r\n",
         {{{F::Name, "Ida"}}, {{F::HomePhone, "+1 555 0040"}}, {{F::Name, "Jo"}}},
         {"5: card 2 has no name (no FN or N); imported without one", "8: card 2, ORG left out"}},
    };
}

// Runs each test below once for every entry of WriterFiles().
class WriterFileTest : public ::testing::TestWithParam<WriterCase> {};

// The notes are compared in full, so a note too many fails as surely as a missing one: a file that
// needs no changes, such as the one with tabs, must give none.
TEST_P(WriterFileTest, GivesItsRecordsAndNotesWhatItChanged) {
    const ImportedPeople imported = ReadPeople(GetParam().Bytes, Today);
    EXPECT_EQ(PeopleOf(imported), GetParam().People);
    EXPECT_EQ(NoteTexts(imported), GetParam().Notes);
}

// However the input is cut into pieces, a byte at a time too, it gives the same.
TEST_P(WriterFileTest, GivesTheSameInPiecesOfAnySize) {
    const ImportedPeople whole = ReadPeople(GetParam().Bytes, Today);
    // Small sizes put the cuts in awkward places: inside a byte-order mark, a UTF-8 sequence, a
    // surrogate pair, a CR LF or a doubled separator. Sizes 3 and 7 shift the cuts against the
    // two-byte units of UTF-16.
    for (const std::size_t piece : {1, 2, 3, 7}) {
        MemorySource source(GetParam().Bytes, piece);
        ImportedPeople pieces;
        // Collects what the streaming reader hands over in the same form that the other ReadPeople
        // returns, so that the two can be compared. It holds only a pointer to the result, which
        // has to be set before reading starts.
        struct : PeopleSink {
            ImportedPeople* Into;
            void Person(const PersonRecord& person, std::int64_t) override {
                // The whole reading has no blank people among its results, as the card with
                // nothing but a VERSION shows: four cards give three people. A blank one handed to
                // this sink is dropped to match.
                if (!person.IsBlank()) {
                    Into->People.push_back(person);
                }
            }
            void Note(ImportNote note) override { Into->Notes.push_back(note); }
        } sink;
        sink.Into = &pieces;
        ReadPeople(source, sink, Today);
        EXPECT_EQ(PeopleOf(pieces), PeopleOf(whole)) << piece;
        // Line numbers are part of these texts, so counting lines must not depend on the cuts
        // either.
        EXPECT_EQ(NoteTexts(pieces), NoteTexts(whole)) << piece;
    }
}

// Names each test after its file instead of its index, so a failure points to the writer
// concerned.
INSTANTIATE_TEST_SUITE_P(Files, WriterFileTest, ::testing::ValuesIn(WriterFiles()),
                         [](const auto& info) { return info.param.Name; });

// ---- Birthdays -------------------------------------------------------------------------------

struct BirthdayCase {
    // Passed to ReadBirthday as it stands, surrounding spaces included.
    std::string Written;
    // The day on which the age is asked for; it differs from Today where a leap day matters.
    ReadingDay Day;
    // What kind of text it was: a full date, one without a year, nothing at all, or something that
    // cannot be read.
    Birthday::Form Is;
    // Without a value where no age can be given. That is so for every form but Date, and also for
    // a date that lies after Day.
    std::optional<int> Age;
};

// Shows the text and the day in a failure message, the two inputs that decide the result.
void PrintTo(const BirthdayCase& birthday, std::ostream* out) {
    *out << '"' << birthday.Written << "\" on " << birthday.Day.Year << '-' << birthday.Day.Month
         << '-' << birthday.Day.Day;
}

class BirthdayTest : public ::testing::TestWithParam<BirthdayCase> {};

// The form and the age are checked apart, because a missing age has several causes: "--1221" has
// no year, while "2026-12-22" is a good date that has not come yet on Today.
TEST_P(BirthdayTest, GivesTheAgeInWholeYearsOnTheDay) {
    const Birthday birthday = ReadBirthday(GetParam().Written);
    EXPECT_EQ(birthday.Is, GetParam().Is);
    EXPECT_EQ(AgeOn(birthday, GetParam().Day), GetParam().Age);
}

using Form = Birthday::Form;

// The age is the difference of the years, less one while the birthday is still to come: 2026 -
// 1990 = 36, but 35 for 22 December. For 29 February 2000 on 28 February 2025 it is 25 - 1 = 24.
// Slashes mean month first and dots mean day first, so "5/17/1990" and "17.5.1990" are the same
// day and "13/1/1990" is unreadable for its month 13. "1990-02-29" is unreadable because that year
// had no such day, and "4/12/85" because its year has two digits.
INSTANTIATE_TEST_SUITE_P(
    Forms, BirthdayTest,
    ::testing::Values(
        // Every form of one date.
        BirthdayCase{"1990-05-17", Today, Form::Date, 36},
        BirthdayCase{"19900517", Today, Form::Date, 36},
        BirthdayCase{"5/17/1990", Today, Form::Date, 36},
        BirthdayCase{"17.5.1990", Today, Form::Date, 36},
        BirthdayCase{"17.05.1990", Today, Form::Date, 36},
        BirthdayCase{" 1990-05-17T08:30:00Z ", Today, Form::Date, 36},
        // The day before the birthday, the day itself and the day after.
        BirthdayCase{"1990-12-22", Today, Form::Date, 35},
        BirthdayCase{"1990-12-21", Today, Form::Date, 36},
        BirthdayCase{"1990-12-20", Today, Form::Date, 36},
        BirthdayCase{"2026-12-21", Today, Form::Date, 0},
        BirthdayCase{"2026-12-22", Today, Form::Date, std::nullopt},
        // Born on 29 February: a year older on 1 March where February has 28 days.
        BirthdayCase{"2000-02-29", {2025, 2, 28}, Form::Date, 24},
        BirthdayCase{"2000-02-29", {2025, 3, 1}, Form::Date, 25},
        BirthdayCase{"2000-02-29", {2024, 2, 29}, Form::Date, 24},
        // No year, or no date at all.
        BirthdayCase{"--1221", Today, Form::NoYear, std::nullopt},
        BirthdayCase{"--02-29", Today, Form::NoYear, std::nullopt},
        BirthdayCase{"0/0/00", Today, Form::None, std::nullopt},
        BirthdayCase{"", Today, Form::None, std::nullopt},
        BirthdayCase{"1990-02-29", Today, Form::Unreadable, std::nullopt},
        BirthdayCase{"13/1/1990", Today, Form::Unreadable, std::nullopt},
        BirthdayCase{"4/12/85", Today, Form::Unreadable, std::nullopt},
        BirthdayCase{"circa 1800", Today, Form::Unreadable, std::nullopt}));

// The parts come as year, month and day. The first is 2026 - 1970 = 56, less one because 22
// December is a day away. A missing year still leaves a birthday without an age, three empty parts
// are no birthday, and a gap in the month makes the rest unreadable.
TEST(BirthdayTest, ThunderbirdsColumnsMakeOneDate) {
    EXPECT_EQ(AgeOn(BirthdayOfParts("1970", "12", "22"), Today), 55);
    EXPECT_EQ(BirthdayOfParts("", "4", "12").Is, Form::NoYear);
    EXPECT_EQ(BirthdayOfParts("", "", "").Is, Form::None);
    EXPECT_EQ(BirthdayOfParts("1970", "", "3").Is, Form::Unreadable);
}

// ---- The notes' kinds ------------------------------------------------------------------------

std::map<std::string, int> KindCounts(const ImportedPeople& imported) {
    std::map<std::string, int> counts;
    for (const ImportNote& note : imported.Notes) {
        // A kind seen for the first time starts from zero. Notes on single values have an empty
        // kind and are counted together under "".
        ++counts[note.Kind];
    }
    return counts;
}

// The N of the 5,000 cards has "Dr." in it, which the FN lacks, so each loses something and gets a
// note. Kinds carry no card number, which is why 5,000 notes fall under one key.
TEST(NoteKindTest, AnOrdinaryPropertyOnEveryCardIsOneKind) {
    std::string cards;
    for (int card = 1; card <= 5000; ++card) {
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Smith " + std::to_string(card) +
                 "\r\nN:Smith;Ann;;Dr.;\r\nORG:Acme\r\nEND:VCARD\r\n";
    }
    // The last card has a name that cannot be stored and an N that repeats it. It adds the one
    // note of empty kind and no "N left out", so that count stays at 5,000.
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xCE\xA9\r\nN:;\xCE\xA9;;;\r\nEND:VCARD\r\n";
    const ImportedPeople imported = ReadPeople(cards, Today);
    EXPECT_EQ(imported.People.size(), 5001u);
    // A value changed is a note of its own; the N that says no more than the FN is none.
    EXPECT_EQ(KindCounts(imported),
              (std::map<std::string, int>{{"", 1}, {"N left out", 5000}, {"ORG left out", 5000}}));
    EXPECT_EQ(imported.Notes.back().Text, "card 5001, Name stored as \"?\"");
}

// Of the 11 columns, First Name, Last Name and Home Phone have a place in the list, which leaves
// 8. Suffix, Spouse and Web Page are named although their cells are empty in the only row: the
// note is about the header, not about lost values.
TEST(NoteKindTest, TheColumnsOfNoMeaningAreOneNote) {
    const ImportedPeople imported = ReadPeople(
        "Title,First Name,Last Name,Suffix,Company,Department,Job Title,Business Street,"
        "Home Phone,Spouse,Web Page\r\nDr.,Ann,Lee,,Acme,Sales,Boss,1 Main St,555,,\r\n",
        Today);
    EXPECT_THAT(NoteTexts(imported),
                ElementsAre("1: 8 columns are no fields of the list; left out: \"Title\", "
                            "\"Suffix\", \"Company\", \"Department\", \"Job Title\", "
                            "\"Business Street\", \"Spouse\" and \"Web Page\""));
    EXPECT_EQ(imported.Notes[0].Kind, "columns left out");
}

// The encoding is known only at the first byte that is not UTF-8, read ahead of the rows
// before it; its note still comes in line order.
TEST(NoteKindTest, NotesComeInLineOrderWithTheEncodingsAmongThem) {
    const std::string csv = "Name,Age\r\n\"Ann\nLee\",1\r\nBo,2\r\nZo\xEB,3\r\nCy,12345\r\n";
    // The largest size_t hands over all the input in one read, so the odd byte is known before the
    // first row is given out; with one byte at a time it turns up late. Both must give the same
    // order.
    for (const std::size_t piece : {std::size_t(1), std::size_t(-1)}) {
        MemorySource source(csv, piece);
        ImportedPeople imported;
        struct : PeopleSink {
            ImportedPeople* Into;
            // People are of no interest here, so this sink keeps the notes alone.
            void Person(const PersonRecord&, std::int64_t) override {}
            void Note(ImportNote note) override { Into->Notes.push_back(note); }
        } sink;
        sink.Into = &imported;
        ReadPeople(source, sink, Today);
        EXPECT_THAT(NoteTexts(imported),
                    ElementsAre("2: Name stored as \"Ann Lee\"",
                                "5: the file is not UTF-8 text; read as Windows-1252",
                                "6: Age stored as \"123\""));
    }
}

// ---- Reading in bounded pieces -----------------------------------------------------------------

// Bytes made as they are read, counting how many were handed out.
class CountingSource : public ByteSource {
  public:
    explicit CountingSource(std::string bytes) : bytes_(std::move(bytes)) {}
    // Gives as much as fits in `room` and then 0 once the bytes have run out, which is how the end
    // shows.
    std::size_t Read(char* into, std::size_t room) override {
        // Given is the position of the next byte as well as the running count; it never passes the
        // size, so the subtraction cannot wrap.
        const std::size_t count = std::min(room, bytes_.size() - Given);
        std::copy_n(bytes_.data() + Given, count, into);
        Given += count;
        return count;
    }
    // Says that this input cannot be started again, so the reader has to manage with a single
    // pass.
    bool Rewind() override { return false; }
    // Public so that the sink in the test below can see, while a person is handed over, how much
    // has been read by then.
    std::size_t Given = 0;

  private:
    std::string bytes_;
};

// Runs once for CSV and once for vCards. The input is over 2 MB in both, so a reader that took it
// all in before giving out the first person would go far beyond the limit at the end.
TEST(BoundedReadingTest, ReadsNoFurtherAheadThanAFewPiecesPastTheRowItHandsOn) {
    for (const bool vcard : {false, true}) {
        std::string input = vcard ? "" : "Name,Comments\r\n";
        std::vector<std::size_t> ends;  // where each person's text ends
        for (int person = 0; person < 40000; ++person) {
            // Now and then a long one, a comment of 300 KB.
            const std::string comment(person % 10000 == 5 ? 300000 : person % 50, 'c');
            input += vcard ? "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:P" + std::to_string(person) +
                                 "\r\nNOTE:" + comment + "\r\nEND:VCARD\r\n"
                           : "P" + std::to_string(person) + "," + comment + "\r\n";
            // The offset just past this person's last line break, in the order in which the people
            // must arrive.
            ends.push_back(input.size());
        }
        CountingSource source(input);
        struct : PeopleSink {
            CountingSource* Source;
            std::vector<std::size_t>* Ends;
            std::size_t Count = 0, Farthest = 0;
            void Person(const PersonRecord&, std::int64_t) override {
                // The distance between what has been read and the end of this person's text. Count
                // is both the number of people so far and the index of the current one. Were a
                // person handed over before its text had been read to the end, the unsigned
                // difference would wrap to a huge number and fail the check too.
                Farthest = std::max(Farthest, Source->Given - (*Ends)[Count++]);
            }
            void Note(ImportNote) override {}
        } sink;
        sink.Source = &source;
        sink.Ends = &ends;
        ReadPeople(source, sink, Today);
        // Nobody may be lost or doubled; each end offset belongs to one call of Person.
        EXPECT_EQ(sink.Count, ends.size());
        // The bound leaves room for two of the 300,000-letter comments and 100,000 bytes more. It
        // does not grow with the number of people, which is the point of the test.
        EXPECT_LE(sink.Farthest, std::size_t(700000)) << "vCard " << vcard;
    }
}

}  // namespace
}  // namespace giftkeeper
