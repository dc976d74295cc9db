// SPDX-License-Identifier: GPL-3.0-or-later
// What the exports add for other programs: the UID of each card (its hash and UUID checked
// against published values, then its stability and uniqueness over a list), and vCard 3.0,
// which must read back to the very bytes it was written from.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "every_kind_of_person.h"
#include "exchange/exchange.h"
#include "exchange/person_uid.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Writes two lower-case digits for each byte, the high half first, in the form of the digests
// below. The bytes are unsigned, so the shift gives an index from 0 to 15.
std::string Hex(std::span<const unsigned char> bytes) {
    constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += Digits[byte >> 4];
        text += Digits[byte & 0x0F];
    }
    return text;
}

// Gives a view and copies nothing, so the text must outlive the span. The literals and the
// million-letter string in the test do.
std::span<const unsigned char> Bytes(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

TEST(PersonUidTest, Sha1AndVersion5UuidGiveThePublishedValues) {
    // Kept in a named string because the case below holds only a view of it.
    const std::string million(1000000, 'a');
    const struct {
        std::string_view Message;
        std::string_view Digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const auto& [message, digest] : cases) {
        EXPECT_EQ(Hex(Sha1(Bytes(message))), digest) << message.size() << " bytes";
    }
    // The DNS namespace of RFC 4122 and a name under it, as other UUID libraries give it.
    const Uuid dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                      0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    EXPECT_EQ(UuidText(NameBasedUuid(dns, Bytes("python.org"))),
              "886313e1-3b8a-5372-9b90-0c9aee199e5d");
}

// Without a phone the field is set to empty text, so two people can share a name and differ only
// in their number, or have a number and no name.
PersonRecord Named(std::u16string_view name, std::u16string_view phone = u"") {
    PersonRecord person;
    person.LeftSet(Field::Name, name);
    person.LeftSet(Field::HomePhone, phone);
    return person;
}

std::vector<std::string> Uids(ExportFormat format, const std::vector<PersonRecord>& people) {
    std::vector<std::string> uids;
    const std::string cards = ExportPeople(format, people);
    // A match covers six characters, CR LF and "UID:", so the value starts at at + 6. The search
    // for its end starts at at + 2, past the CR LF that opened the match. Folding is not undone,
    // which works because "UID:" and 45 characters stay below 75.
    for (std::size_t at = 0; (at = cards.find("\r\nUID:", at)) != std::string::npos; ++at) {
        uids.push_back(cards.substr(at + 6, cards.find("\r\n", at + 2) - at - 6));
    }
    return uids;
}

TEST(PersonUidTest, StableOverExportsAndVersionsDistinctForPeopleOfOneName) {
    // Two people share the name Ann, two have no name, and "ann" differs from Ann only in case.
    // All six must still get different UIDs.
    const std::vector<PersonRecord> list = {Named(u"Ann", u"1"), Named(u"Bo"),
                                            Named(u"Ann", u"2"), Named(u"", u"3"),
                                            Named(u"", u"4"),    Named(u"ann")};
    const std::vector<std::string> uids = Uids(ExportFormat::VCard, list);
    ASSERT_EQ(uids.size(), list.size());
    for (const std::string& uid : uids) {
        EXPECT_THAT(uid, StartsWith("urn:uuid:"));
        EXPECT_EQ(uid.size(), 9u + 36u);
        // After the nine characters of "urn:uuid:" come eight digits, a dash, four digits and a
        // dash, so the version digit is at position 14 of the UUID.
        EXPECT_EQ(uid[9 + 14], '5') << "version 5: " << uid;
    }
    EXPECT_EQ(std::set(uids.begin(), uids.end()).size(), uids.size()) << "every UID differs";
    EXPECT_EQ(Uids(ExportFormat::VCard, list), uids) << "the same on the next export";
    EXPECT_EQ(Uids(ExportFormat::VCard3, list), uids) << "the same in vCard 3.0";

    // A UID follows the name and the place among that name, not the other fields or people.
    std::vector<PersonRecord> changed = list;
    changed[0].LeftSet(Field::EMail, u"ann@example.org");
    // Removes Bo, so the second Ann moves up in the list but stays the second of her name. The
    // expected list is therefore the old one without uids[1].
    changed.erase(changed.begin() + 1);
    const std::vector<std::string> after = Uids(ExportFormat::VCard, changed);
    EXPECT_THAT(after, ElementsAre(uids[0], uids[2], uids[3], uids[4], uids[5]));
    // The first Ann in the list has a phone number and this one has none, which shows that the
    // number plays no part in the UID.
    EXPECT_EQ(uids[0], PersonUid(Named(u"Ann"), 1));
}

TEST(VCard3Test, WritesVersion3WithNAndReadsBackByteForByteWithNothingNoted) {
    PersonRecord person = Named(u"Ann; Smith", u"555-0101");
    const std::string card = ExportPeople(ExportFormat::VCard3, std::vector{person});
    // The whole name goes into the first of the five parts of N, and the other four stay empty.
    // The semicolon in the name is escaped; unescaped, it would split the name into two parts.
    EXPECT_THAT(card, StartsWith("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ann\\; Smith;;;;\r\n"
                                 "FN:Ann\\; Smith\r\nTEL;TYPE=home:555-0101\r\nUID:urn:uuid:"));
    EXPECT_THAT(card, HasSubstr("\r\nEND:VCARD\r\n"));

    std::vector<PersonRecord> people = EveryKindOfPerson();
    people.insert(people.begin() + 1, PersonRecord());
    const ImportedPeople back = ReadPeople(ExportPeople(ExportFormat::VCard3, people));
    // Takes the empty record out again, so that the index of each person matches the list read
    // back.
    people.erase(people.begin() + 1);
    ASSERT_EQ(back.People.size(), people.size()) << "the empty person is left out";
    for (std::size_t index = 0; index < people.size(); ++index) {
        EXPECT_EQ(back.People[index].ToStored(), people[index].ToStored()) << index;
    }
    std::vector<std::string> notes;
    for (const ImportNote& note : back.Notes) {
        notes.push_back(note.Text);
    }
    EXPECT_THAT(notes, ElementsAre()) << "N only repeats FN, and the UID is the writer's own";
}

TEST(VCardTest, AValueThatBeginsWithAReadersSchemeReadsBackAsItIs) {
    // The reader removes a leading tel: from a card's phone number, as the version 4 card in the
    // other test shows. A value that really begins with a scheme, in any case of letters, must
    // come back with it intact.
    PersonRecord person = Named(u"Ann", u"tel:555-0101");
    person.LeftSet(Field::WorkPhone, u"TEL:+1");
    person.LeftSet(Field::EMail, u"Mailto:ann@example.org");
    for (const ExportFormat format : {ExportFormat::VCard, ExportFormat::VCard3}) {
        const ImportedPeople back = ReadPeople(ExportPeople(format, std::vector{person}));
        // Guards the access to the first person below. A failure here ends the whole test, so the
        // second format is then not tried.
        ASSERT_EQ(back.People.size(), 1u);
        EXPECT_EQ(back.People[0].ToStored(), person.ToStored());
    }
}

}  // namespace
}  // namespace giftkeeper
