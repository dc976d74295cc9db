// SPDX-License-Identifier: GPL-3.0-or-later
// Print, Import, Undo the last import and Export from the window, under the scripted window:
// what each saves first, what the preview is shown, when an import can be taken back, and that
// a file that cannot be imported changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "core/commands.h"
#include "core/list_transfers.h"
#include "support/browser_fixture.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Drives ListTransfers through the same ListBrowser and fake window that the fixture loads, so
// text typed in the window is the unsaved entry a transfer finds. Answers to previews, boxes and
// export dialogs are queued before the call that asks for them. Afterwards the tests compare the
// stored bytes of the list, the caption and what the window recorded. Tests that run a table of
// cases start a new program for each row, so that no row sees the state of the one before.
const std::string People = "Name,Age\r\nAnn,30\r\nBo,\r\n";
// The two stored records that People must become. Bo's empty age gives the same bytes as a record
// with a name alone.
const std::string Added = Record({{Field::Name, "Ann"}, {Field::Age, "30"}}) + NamedRecord("Bo");

// The program started afresh on `list`, for each row of a table.
struct FreshStart {
    // The list is written before Load, which reads it from the working directory. The members are
    // already built by then, so transfers holds the browser before any list is loaded.
    explicit FreshStart(const std::string& list) {
        WriteBytes("Phone.Dat", list);
        program.Browser.Load();
    }
    // Must stay first: the members below are initialised in order of declaration, and refer into
    // this one.
    ProgramLogic<FakeWindow> program;
    FakeWindow& window = program.Window;
    ListBrowser& browser = program.Browser;
    ListTransfers transfers{browser};
};

class ListTransfersTest : public BrowserFixture {
  protected:
    // Types `name` over the name of the record on screen.
    void Type(const char16_t* name) { window.Type(Field::Name, name); }

    // The import of people.csv, its preview answered `import`.
    void ImportPeople(bool import = true) {
        // Both the file and the answer must be in place first, as the preview is asked for inside
        // ImportFiles.
        WriteBytes("people.csv", People);
        window.ImportPreviewAnswers.push_back(import);
        transfers.ImportFiles({"people.csv"});
    }

    ListTransfers transfers{browser};
};

TEST_F(ListTransfersTest, ImportSavesTheEntryOnScreenAndStaysOnIt) {
    StartOn(NumberedRecords(3));
    GoTo(2);
    Type(u"Edited");
    ImportPeople();
    // An ASSERT, as front() on an empty vector would be undefined.
    ASSERT_EQ(window.Previews.size(), 1u);
    const ImportPreview& preview = window.Previews.front();
    EXPECT_EQ(preview.ListName, "Phone.Dat");
    // The edit replaces record 2 and adds none, so three records are followed by number 4.
    EXPECT_EQ(preview.FirstRecord, 4);
    EXPECT_THAT(preview.Names, ElementsAre(u"Ann", u"Bo"));
    EXPECT_EQ(ListBytes(),
              NamedRecord("Person 1") + NamedRecord("Edited") + NamedRecord("Person 3") + Added);
    // 3 records and 2 imported make 5, and the screen is still on record 2.
    EXPECT_EQ(window.Caption, u"Glimmerday List Person #  2 Of  5");
    EXPECT_EQ(window.Shown(Field::Name), u"Edited");
}

TEST_F(ListTransfersTest, CancelInThePreviewWritesNothing) {
    StartOn(NumberedRecords(2));
    Type(u"Edited");
    ImportPeople(false);
    // The typed name is not saved either: a cancelled import leaves even the entry on screen out
    // of the file.
    EXPECT_EQ(ListBytes(), NumberedRecords(2));
    EXPECT_EQ(window.Caption, u"Glimmerday List Person #  1 Of  2");
    EXPECT_FALSE(transfers.HasImportToUndo());
}

// A new list's blank record, never filled in, is not written ahead of the people.
TEST_F(ListTransfersTest, AnImportIntoAnEmptyListBeginsWithThePeople) {
    StartWithoutList();
    ImportPeople();
    // No blank record of 804 spaces stands in front, so Ann is record 1 of 2.
    EXPECT_EQ(ListBytes(), Added);
    EXPECT_EQ(window.Caption, u"Glimmerday List Person #  1 Of  2");
    EXPECT_EQ(window.Shown(Field::Name), u"Ann");
}

// A new list's first entry, typed in, is saved first: the people follow it, as the preview says.
TEST_F(ListTransfersTest, ThePreviewNumbersThePeopleAfterTheEntryToBeSaved) {
    StartWithoutList();
    Type(u"Edited");
    ImportPeople();
    ASSERT_EQ(window.Previews.size(), 1u);
    // The typed entry takes number 1 when it is saved, which puts Ann at 2.
    EXPECT_EQ(window.Previews.front().FirstRecord, 2);
    EXPECT_EQ(ListBytes(), NamedRecord("Edited") + Added);
}

TEST_F(ListTransfersTest, AFileThatCannotBeImportedIsABoxAndChangesNothing) {
    const struct {
        const char* Name;
        std::string Bytes;  // empty: no such file
        const char16_t* Says;
    } cases[] = {
        {"missing.csv", "", u"missing.csv: No such file or directory"},
        {"binary.csv", std::string("\0\1\2", 3), u"binary.csv:"},
        {"nobody.csv", "Name\r\n", u"There is nobody to import in nobody.csv."},
    };
    for (const auto& [name, bytes, says] : cases) {
        SCOPED_TRACE(name);
        // Writes Phone.Dat anew for each row, with a browser that has not seen the earlier rows.
        FreshStart start(NumberedRecords(2));
        start.window.Type(Field::Name, u"Edited");
        // The binary row gives its length of 3 explicitly. Its first byte is zero, so a plain
        // literal would come out empty here and the row would test a file that does not exist.
        if (!bytes.empty()) {
            WriteBytes(name, bytes);
        }
        // Drops whatever the set-up recorded, so that the box must be the one event of the import.
        start.window.Events.clear();
        start.window.ExpectSomeMessageBox();
        start.transfers.ImportFiles({name});
        ASSERT_THAT(start.window.Events, ElementsAre("box"));
        // Looks for a part of the text, since the binary row gives only how its message begins.
        EXPECT_NE(start.window.LastBoxText.find(says), Text::npos);
        // The pending "Edited" is not written: the import fails before it saves the entry on
        // screen.
        EXPECT_EQ(ReadBytes("Phone.Dat"), NumberedRecords(2));
    }
}

TEST_F(ListTransfersTest, UndoCutsTheListBackAfterAYes) {
    StartOn(NumberedRecords(2));
    Type(u"Edited");
    ImportPeople();
    cmdNext_Click(browser);  // moved on: a save that changes nothing
    window.ExpectMessageBox(u"Undo the last import, and take the 2 people it added off the list?",
                            BoxStyle{BoxButtons::YesNo, BoxIcon::Question}, u"glimmerday",
                            BoxAnswer::Yes);
    transfers.UndoLastImport();
    // Only the two imported people go. "Edited", saved by the import before it added them, stays.
    EXPECT_EQ(ListBytes(), NamedRecord("Edited") + NamedRecord("Person 2"));
    EXPECT_EQ(window.Caption, u"Glimmerday List Person #  2 Of  2");
    EXPECT_FALSE(transfers.HasImportToUndo());
}

// What happened to the list since the import, and whether the undo then takes it back.
TEST_F(ListTransfersTest, UndoRefusesOnceTheListHasChanged) {
    const struct {
        const char* Name;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*Change)(ListBrowser& browser, FakeWindow& window);
    } cases[] = {
        {"an imported person edited",
         [](ListBrowser& browser, FakeWindow& window) {
             // Two records come before the import, so Ann is number 3. Her new name is only typed,
             // not yet saved, when the undo is asked for, and must count as a change all the same.
             browser.GoTo(3);
             window.Type(Field::Name, u"Annie");
         }},
        {"a New", [](ListBrowser& browser, FakeWindow&) { cmdNew_Click(browser); }},
        {"a Delete",
         [](ListBrowser& browser, FakeWindow& window) {
             window.ExpectMessageBox(u"Delete This Person?", BoxStyle{BoxButtons::YesNo},
                                     u"glimmerday", BoxAnswer::Yes);
             cmdDelete_Click(browser);
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        // Optional, so that the program can be ended before its files are removed. emplace builds
        // it in place, which matters because its references point into itself.
        std::optional<FreshStart> start;
        start.emplace(NumberedRecords(2));
        WriteBytes("people.csv", People);
        start->window.ImportPreviewAnswers.push_back(true);
        start->transfers.ImportFiles({"people.csv"});
        change(start->browser, start->window);
        // Two boxes are expected in this order: the question comes first, and the refusal only
        // after the Yes.
        start->window.ExpectMessageBox(
            u"Undo the last import, and take the 2 people it added off the list?",
            BoxStyle{BoxButtons::YesNo, BoxIcon::Question}, u"glimmerday", BoxAnswer::Yes);
        start->window.ExpectMessageBox(
            u"The list has changed since the last import, so it cannot be undone.",
            BoxStyle{BoxButtons::Ok, BoxIcon::Exclamation}, u"glimmerday");
        start->transfers.UndoLastImport();
        // The name comes from the browser, as the clean-up below allows for either spelling.
        const std::string kept = ReadBytes(start->browser.List().Name());
        // None of the changes touches Bo, so finding him shows that the import was not cut off.
        // The space after his name is the fill of the field.
        EXPECT_THAT(kept, HasSubstr("Bo "));
        // A refusal also ends the chance to undo, unlike a No.
        EXPECT_FALSE(start->transfers.HasImportToUndo());
        start.reset();
        // Whichever name is absent just fails to unlink. A list left behind could otherwise be
        // opened by the next row.
        for (const char* list : {"Phone.Dat", "PHONE.DAT"}) {
            unlink(list);
        }
    }
}

TEST_F(ListTransfersTest, NoUndoAfterANo) {
    StartOn(NumberedRecords(1));
    ImportPeople();
    window.ExpectMessageBox(u"Undo the last import, and take the 2 people it added off the list?",
                            BoxStyle{BoxButtons::YesNo, BoxIcon::Question}, u"glimmerday",
                            BoxAnswer::No);
    transfers.UndoLastImport();
    EXPECT_EQ(ListBytes(), NumberedRecords(1) + Added);
    // A No gives nothing up: the same import can still be undone later.
    EXPECT_TRUE(transfers.HasImportToUndo());
}

TEST_F(ListTransfersTest, ExportOffersTheFormatsAndANameAndSavesFirst) {
    StartOn(NumberedRecords(2));
    GoTo(2);
    Type(u"Zoë/Ann");
    window.ExportFileAnswers.push_back(ExportDestination{"list.csv", ExportFormat::Csv});
    transfers.ExportList();
    window.ExportFileAnswers.push_back(ExportDestination{"card.vcf", ExportFormat::VCard});
    transfers.ExportPerson();
    // The list suggests its file name without the extension. The person suggests the name on
    // screen, with '/' turned into '-' because a file name cannot hold a slash.
    EXPECT_THAT(window.ExportSuggestions, ElementsAre(u"Phone", u"Zoë-Ann"));
    // The format offered first differs: Csv for a whole list, VCard for one person.
    EXPECT_THAT(
        window.ExportFormatsOffered,
        ElementsAre(ElementsAre(ExportFormat::Csv, ExportFormat::VCard, ExportFormat::Html),
                    ElementsAre(ExportFormat::VCard, ExportFormat::Csv, ExportFormat::Html)));
    EXPECT_THAT(ReadBytes("list.csv"), HasSubstr("Person 1"));
    // The slash is replaced only in the suggested file name, not in the data. Record 2 was typed
    // but not saved, so finding it here shows that the export took the edit.
    EXPECT_THAT(ReadBytes("list.csv"), HasSubstr("Zoë/Ann"));
    const std::string card = ReadBytes("card.vcf");
    EXPECT_THAT(card, HasSubstr("FN:Zoë/Ann"));
    // Only the person on screen goes into the card.
    EXPECT_THAT(card, ::testing::Not(HasSubstr("Person 1")));
    struct stat status {};
    ASSERT_EQ(stat("card.vcf", &status), 0);
    // The mask drops the file type and keeps the permission bits: the owner may read and write,
    // others nothing.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST_F(ListTransfersTest, PrintGivesThePageOfEveryoneWithTheEntrySaved) {
    // The fourth record has no name; the page is checked for the three people who have one.
    StartOn(NumberedRecords(3) + NamedRecord(""));
    Type(u"Edited");
    transfers.Print(PrintKind::Dialog);
    ASSERT_EQ(window.PrintedPages.size(), 1u);
    const std::string& page = window.PrintedPages.front();
    for (const char* name : {"Edited", "Person 2", "Person 3"}) {
        EXPECT_THAT(page, HasSubstr(name));
    }
    // One record is 804 bytes, so this is the first record, holding the edit saved before
    // printing.
    EXPECT_EQ(ListBytes().substr(0, 804), NamedRecord("Edited"));
}

}  // namespace
}  // namespace giftkeeper
