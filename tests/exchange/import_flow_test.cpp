// SPDX-License-Identifier: GPL-3.0-or-later
// The import's flow on a real list in a scratch folder: a person already on the list, or twice
// in one input, is left out and named; a second import adds nobody; a preview says the same
// and writes nothing; whatever fails part-way takes the list back to its old length, chunks
// already written and a completed record included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "exchange/import_flow.h"
#include "support/records.h"
#include "support/scratch_folder_fixture.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;

constexpr ReadingDay Today{2026, 12, 21};

// A reader's script: the people of an input, each at its line, and a note on one value.
struct Row {
    std::int64_t Line;
    std::u16string Name;
    std::u16string Age = u"";
};

// Ann is on the list as record 2; Bo comes twice, an empty row between, then Ann again, and the
// last row is the record that the end of the list cuts short, as it reads.
const std::vector<Row> Rows = {{2, u"Bo", u"7"}, {3, u""},    {4, u"Ann"}, {5, u"Bo", u"7"},
                               {6, u"Cy"},       {7, u"Ann"}, {8, u"Di"},  {9, u"Partial"}};
const std::string List = NamedRecord("Zed") + NamedRecord("Ann") + "Partial";
const std::string Bo = Record({{Field::Name, "Bo"}, {Field::Age, "7"}});

PeopleReading Script(const std::vector<Row>& rows) {
    return [rows](PeopleSink& sink) {
        for (const Row& row : rows) {
            PersonRecord person;
            person.LeftSet(Field::Name, row.Name);
            person.LeftSet(Field::Age, row.Age);
            sink.Person(person, row.Line);
            if (row.Line == 6) {
                sink.Note({.Line = 6, .Kind = "", .Text = "Name stored as \"Cy\""});
            }
        }
    };
}

class ImportFlowTest : public ScratchFolderFixture {
  protected:
    // Imports into the list "Phone.Dat" of the folder, in chunks of `chunk` records.
    ImportCounts Import(const PeopleReading& read, std::int32_t chunk,
                        const AddedPerson& added = {}) {
        report_ = NoteSummary();
        ListFile list = ListFile::OpenList();
        const ImportTarget target{&list, [&list]() -> ListFile& { return list; }};
        return ImportInto(target, read, report_, added, chunk);
    }

    NoteSummary report_;
};

std::string NameOf(const PersonRecord& person) {
    const Text name = person.DisplayText(Field::Name);
    return std::string(name.begin(), name.end());
}

TEST_F(ImportFlowTest, PeopleAlreadyThereAreLeftOutAndNamedAndASecondImportAddsNobody) {
    const std::string after = NamedRecord("Zed") + NamedRecord("Ann") + NamedRecord("Partial") +
                              Bo + NamedRecord("Cy") + NamedRecord("Di");
    // Chunks of one and two records: the earlier Bo is checked on the disk and in memory.
    for (const std::int32_t chunk : {1, 2, 1000}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        WriteBytes("Phone.Dat", List);
        std::vector<std::string> added;
        const ImportCounts counts =
            Import(Script(Rows), chunk, [&added](std::int32_t number, const PersonRecord& person) {
                added.push_back(std::to_string(number) + " " + NameOf(person));
            });
        EXPECT_THAT(added, ElementsAre("4 Bo", "5 Cy", "6 Di")) << "after the record cut short";
        EXPECT_EQ(counts.Added, 3);
        EXPECT_EQ(counts.First, 4);
        EXPECT_EQ(counts.Empty, 1);
        EXPECT_EQ(counts.AlreadyThere, 4);
        EXPECT_EQ(ReadBytes("Phone.Dat"), after);
        EXPECT_THAT(report_.Lines("in.csv"),
                    ElementsAre("in.csv:3: empty, left out",
                                "in.csv:4: already on the list, left out: 4 times, first on "
                                "lines 4, 5, 7",
                                "in.csv:6: Name stored as \"Cy\""));

        const ImportCounts again = Import(Script(Rows), chunk);
        EXPECT_EQ(again.Added, 0);
        EXPECT_EQ(again.First, 0);
        EXPECT_EQ(again.AlreadyThere, 7);
        EXPECT_EQ(ReadBytes("Phone.Dat"), after);
    }
    // Where each was found, when it is only a few.
    Import(Script({{2, u"Cy"}, {3, u"Bo", u"7"}, {5, u"Eve"}, {7, u"Eve"}}), 1);
    EXPECT_THAT(report_.Lines("in"),
                ElementsAre("in:2: already on the list as record 5, left out",
                            "in:3: already on the list as record 4, left out",
                            "in:7: already on the list as record 7, left out"));
}

TEST_F(ImportFlowTest, APreviewNumbersAndLeavesOutTheSamePeopleAndWritesNothing) {
    WriteBytes("Phone.Dat", List);
    std::vector<std::string> shown;
    const AddedPerson show = [&shown](std::int32_t number, const PersonRecord& person) {
        shown.push_back(std::to_string(number) + " " + NameOf(person));
    };
    NoteSummary preview;
    {
        const ListFile list = ListFile::OpenForReading(FindList());
        const ImportCounts counts = PreviewImport(&list, Script(Rows), preview, show);
        EXPECT_EQ(counts.Added, 3);
        EXPECT_EQ(counts.First, 4);
        EXPECT_EQ(counts.AlreadyThere, 4);
    }
    EXPECT_THAT(shown, ElementsAre("4 Bo", "5 Cy", "6 Di"));
    EXPECT_EQ(ReadBytes("Phone.Dat"), List);
    shown.clear();
    Import(Script(Rows), 2, show);
    EXPECT_THAT(shown, ElementsAre("4 Bo", "5 Cy", "6 Di"));
    EXPECT_EQ(report_.Lines("in"), preview.Lines("in"));

    NoteSummary withoutAList;
    const ImportCounts counts = PreviewImport(nullptr, Script(Rows), withoutAList, {});
    EXPECT_EQ(counts.First, 1);
    EXPECT_EQ(counts.Added, 5);
    EXPECT_EQ(counts.AlreadyThere, 2) << "Bo and Ann, twice in the input";
}

TEST_F(ImportFlowTest, AFailurePartWayTakesTheListBackToItsOldLength) {
    WriteBytes("Phone.Dat", List);
    for (const std::int32_t chunk : {1, 2, 1000}) {
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        int seen = 0;
        const AddedPerson failing = [&seen](std::int32_t, const PersonRecord&) {
            if (++seen == 3) {
                throw std::runtime_error("stopped");
            }
        };
        EXPECT_THROW(Import(Script(Rows), chunk, failing), std::runtime_error);
        EXPECT_EQ(ReadBytes("Phone.Dat"), List) << "the record cut short as it was";
    }
    // The input's own error, after people were added, with the reader of real files.
    const std::string input = "Name\r\nAnn\r\nNew\r\n\"Bo\r\n";
    ListFile list = ListFile::OpenList();
    const ImportTarget target{&list, [&list]() -> ListFile& { return list; }};
    MemorySource source(input, 3);
    EXPECT_THROW(ImportInto(target, source, Today, report_, {}, 1), ImportError);
    EXPECT_EQ(ReadBytes("Phone.Dat"), List);
}

TEST_F(ImportFlowTest, AListIsCreatedOnlyWhenSomeoneIsWrittenAndOneMadeMeanwhileIsRefused) {
    bool opened = false;
    std::optional<ListFile> list;
    const ImportTarget target{nullptr, [&]() -> ListFile& {
                                  opened = true;
                                  list = ListFile::OpenList();
                                  return *list;
                              }};
    NoteSummary report;
    EXPECT_EQ(ImportInto(target, Script({{2, u""}}), report).Added, 0);
    EXPECT_FALSE(opened);
    EXPECT_THAT(DirectoryNames(), ElementsAre());
    const std::string input = "Name\r\nAnn\r\nAnn\r\nBo\r\n";
    MemorySource first(input, 5);
    EXPECT_EQ(ImportInto(target, first, Today, report).Added, 2);
    EXPECT_EQ(ReadBytes("Phone.Dat"), NamedRecord("Ann") + NamedRecord("Bo"));
    list.reset();
    // A list that another program made while the input was read is not written to.
    MemorySource second(input, 5);
    const ImportTarget again{nullptr, target.Open};
    EXPECT_THROW(ImportInto(again, second, Today, report), FileError);
    EXPECT_EQ(ReadBytes("Phone.Dat"), NamedRecord("Ann") + NamedRecord("Bo"));
}

TEST_F(ImportFlowTest, TheReportOfFiveThousandCardsIsAScreenful) {
    // Every card has a property the list has no field for, and a name the list cannot store.
    std::string cards;
    for (int card = 1; card <= 5000; ++card) {
        cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:\xCE\xA9 " + std::to_string(card) +
                 "\r\nORG:Acme\r\nEND:VCARD\r\n";
    }
    ListFile list = ListFile::OpenList();
    const ImportTarget target{&list, [&list]() -> ListFile& { return list; }};
    MemorySource source(cards, 4096);
    EXPECT_EQ(ImportInto(target, source, Today, report_).Added, 5000);
    const std::vector<std::string> lines = report_.Lines("in.vcf");
    ASSERT_EQ(lines.size(), 1 + NoteSummary::NamedValues + 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "in.vcf:3: card 1, Name stored as \"? 1\"");
    EXPECT_EQ(lines[1], "in.vcf:4: ORG left out: 5,000 times, first on lines 4, 9, 14");
    EXPECT_EQ(lines.back(),
              "in.vcf: 4,980 more values stored other than given, on lines 103 to "
              "24,998");
}

}  // namespace
}  // namespace giftkeeper
