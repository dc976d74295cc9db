// SPDX-License-Identifier: GPL-3.0-or-later
// The export and the import on a list the caller holds, as the window holds its own: a dry run
// that lists what it would add and writes nothing, then the import itself into the same open,
// locked list; and an export of the list or of one person beside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/exchange_command.h"
#include "support/records.h"
#include "support/scratch_folder_fixture.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

const std::string TwoCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy\r\nEND:VCARD\r\n";

class ExchangeCommandTest : public ScratchFolderFixture {
  protected:
    // The list opened and locked as a window holds it.
    ListFile HeldList() {
        std::optional<ListFile> list = ListFile::OpenLocked();
        EXPECT_TRUE(list);
        return list ? std::move(*list) : ListFile();
    }
};

std::vector<std::pair<std::int64_t, std::string>> Listed(ListFile& list, bool dryRun,
                                                         ImportReport& report) {
    std::vector<std::pair<std::int64_t, std::string>> rows;
    ImportRequest request{"cards.vcf", dryRun,
                          [&](std::int64_t number, const PersonRecord& person) {
                              std::string name;
                              for (char16_t unit : person.DisplayText(Field::Name)) {
                                  name += static_cast<char>(unit);
                              }
                              rows.emplace_back(number, name);
                          }};
    report = ImportPeople(list, request);
    return rows;
}

TEST_F(ExchangeCommandTest, APreviewThenTheImportGoIntoTheListHeldOpenAndLocked) {
    const std::string ann = NamedRecord("Ann");
    WriteBytes("Phone.Dat", ann);
    WriteBytes("cards.vcf", TwoCards);
    ListFile list = HeldList();

    ImportReport preview;
    EXPECT_THAT(Listed(list, true, preview), ElementsAre(Pair(2, "Bo"), Pair(3, "Cy")));
    EXPECT_EQ(preview.Outcome, ImportOutcome::Added);
    EXPECT_EQ(preview.FirstRecord, 2);
    EXPECT_EQ(preview.Count, 2);
    EXPECT_EQ(ReadBytes("Phone.Dat"), ann) << "a dry run writes nothing";

    // The list's own lock is the window's: a second lock would find it taken.
    ImportReport imported;
    EXPECT_THAT(Listed(list, false, imported), ElementsAre(Pair(2, "Bo"), Pair(3, "Cy")));
    EXPECT_EQ(imported.Outcome, ImportOutcome::Added) << imported.Problem;
    EXPECT_EQ(imported.ListName, "Phone.Dat");
    EXPECT_EQ(ReadBytes("Phone.Dat"), ann + NamedRecord("Bo") + NamedRecord("Cy"));
    EXPECT_TRUE(list.IsOpen());
}

TEST_F(ExchangeCommandTest, TheImportOfTheWorkingFolderStopsAtAListHeldElsewhere) {
    WriteBytes("Phone.Dat", NamedRecord("Ann"));
    WriteBytes("cards.vcf", TwoCards);
    const ListFile held = HeldList();
    const ImportReport report = ImportPeople(ImportRequest{"cards.vcf", false, nullptr});
    EXPECT_EQ(report.Outcome, ImportOutcome::ListInUse);
    EXPECT_EQ(ReadBytes("Phone.Dat"), NamedRecord("Ann"));
}

TEST_F(ExchangeCommandTest, ExportsTheHeldListOrOnePersonAndNeverTheListItself) {
    WriteBytes("Phone.Dat", NamedRecord("Ann") + NamedRecord("") + NamedRecord("Bo"));
    const ListFile list = HeldList();

    const ExportReport all = ExportList(list, ExportRequest{ExportFormat::VCard, "all.vcf"});
    EXPECT_TRUE(all.Succeeded) << all.Problem;
    EXPECT_EQ(all.People, 2);
    EXPECT_THAT(ReadBytes("all.vcf"), ::testing::HasSubstr("FN:Bo"));

    const ExportReport one =
        ExportPerson(list, list.ReadRecord(3), ExportRequest{ExportFormat::VCard, "one.vcf"});
    EXPECT_TRUE(one.Succeeded) << one.Problem;
    EXPECT_EQ(one.People, 1);
    const std::string card = ReadBytes("one.vcf");
    EXPECT_THAT(card, ::testing::HasSubstr("FN:Bo"));
    EXPECT_THAT(card, ::testing::Not(::testing::HasSubstr("FN:Ann")));

    const ExportReport intoTheList =
        ExportList(list, ExportRequest{ExportFormat::Csv, "Phone.Dat"});
    EXPECT_FALSE(intoTheList.Succeeded);
    EXPECT_THAT(intoTheList.Problem, ::testing::HasSubstr("is the gift list itself"));
    EXPECT_EQ(ReadBytes("Phone.Dat"), NamedRecord("Ann") + NamedRecord("") + NamedRecord("Bo"));
}

}  // namespace
}  // namespace giftkeeper
