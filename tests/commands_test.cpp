// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, showing and saving, and the New, Next, Previous, Delete and Exit buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include "core/commands.h"
#include "support/browser_fixture.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;
using Events = std::vector<std::string>;

// Runs the start-up code and the button handlers on list files in a scratch directory, with a fake
// window in place of the real one. A test typically loads a list, types into a field, scripts the
// box it expects together with its answer, and then calls the handler. The box has to be scripted
// before the call, since the handler asks for its answer while it runs. Results are read from two
// sides: the bytes of the list file, and the window's fields, caption and ordered log of events.
const std::string Ann = NamedRecord("Ann");
const std::string Blank = NamedRecord("");

class CommandsTest : public BrowserFixture {};

TEST_F(CommandsTest, StartWithoutListShowsOneBlankRecordAndWritesNothing) {
    StartWithoutList();
    EXPECT_EQ(window.Caption, u"Glimmerday List Person #  1 Of  1");
    EXPECT_TRUE(window.AllFieldsEmpty());
    EXPECT_EQ(ReadBytes("Phone.Dat"), "");
    EXPECT_TRUE(window.TimerEnabled);
    EXPECT_EQ(window.CountdownText, u"") << "the countdown shows from the first tick";
}

TEST_F(CommandsTest, StartShowsRecordOneTrimmed) {
    // The stored name has spaces on both sides, so the check on the shown name covers trimming at
    // the front as well as at the end.
    const std::string first = Record({{Field::Name, "  Ann Lee "}, {Field::Comments, "likes tea"}});
    StartOn(first + NumberedRecords(2));
    EXPECT_EQ(window.Caption, u"Glimmerday List Person #  1 Of  3");
    EXPECT_EQ(window.Shown(Field::Name), u"Ann Lee");
    EXPECT_EQ(window.Shown(Field::Comments), u"likes tea");
    EXPECT_EQ(window.Shown(Field::Coat), u"");
}

TEST_F(CommandsTest, ASecondProgramOnTheSameListIsTurnedAwayUntilTheFirstEnds) {
    WriteBytes("Phone.Dat", Ann);
    // The pipe tells the parent when the child has finished its attempt to lock the list. The
    // parent's read blocks until that byte arrives, so the order of the two programs does not
    // depend on timing.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        // The list has to stay in scope across pause(), since the child must still hold it when
        // the parent tries to load.
        const std::optional<ListFile> list = ListFile::OpenLocked();
        const char taken = list ? 'y' : 'n';
        [[maybe_unused]] const ssize_t sent = write(ready[1], &taken, 1);
        pause();
        // Leaves without running the exit handlers and stream flushes that the child inherited
        // from the test program by fork.
        _exit(0);
    }
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 'y');

    window.ExpectMessageBox(
        u"The gift list in this folder is already open in another Giftkeeper window.",
        MB_ICONEXCLAMATION, u"glimmerday");
    browser.Load();
    EXPECT_THAT(window.Events, ElementsAre("box", "end"));
    EXPECT_FALSE(browser.List().IsOpen());
    EXPECT_EQ(ReadBytes("Phone.Dat"), Ann) << "the second program touches nothing";

    // A program that dies, however it dies, leaves no lock behind.
    kill(first, SIGKILL);
    // kill only sends the signal. Waiting until the child has ended makes sure its hold on the
    // list is gone before the second Load, and it leaves no zombie process.
    waitpid(first, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    // Drops the box and end of the refused start, so that the check for no events below speaks of
    // the second Load alone.
    window.Events.clear();
    browser.Load();
    EXPECT_TRUE(browser.List().IsOpen());
    EXPECT_TRUE(window.Events.empty());
}

// A later start on the list asks the window that has it open to come forward, by the key that
// window answers on, which a Delete, renaming the list "PHONE.DAT", keeps; once it comes, the
// later start ends without a box.
TEST_F(CommandsTest, ASecondStartBringsTheFirstWindowForward) {
    StartOn(Ann + NumberedRecords(1));
    // Taken before the Delete renames the list, so the comparison at the end shows that the second
    // start still asks by the key from before the renaming.
    const std::string key = window.AnsweringFor;
    ASSERT_FALSE(key.empty());
    window.ExpectMessageBox(u"Delete This Person?", MB_YESNO, u"glimmerday", IDYES);
    cmdDelete_Click(browser);
    ASSERT_TRUE(Exists("PHONE.DAT"));

    ProgramLogic<FakeWindow> second;
    second.Window.OtherWindowComesForward = true;
    second.Browser.Load();
    EXPECT_THAT(second.Window.AskedForward, ElementsAre(key));
    EXPECT_THAT(second.Window.Events, ElementsAre("end"));
    EXPECT_EQ(second.Window.AnsweringFor, "");
    EXPECT_FALSE(second.Browser.List().IsOpen());
}

// One way to run into an end of the list: how many records it has, the record to stand on (counted
// from 1), the button's handler, and the text of the box it must show.
struct EndCase {
    std::string Name;
    int Records;
    std::int32_t At;
    void (*Command)(ListBrowser&);
    Text Message;
};

class ListEndTest : public BrowserFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(ListEndTest, BeepsSaysSoAndNeitherSavesNorMoves) {
    const EndCase& end = GetParam();
    StartOn(NumberedRecords(end.Records));
    GoTo(end.At);
    const Text caption = window.Caption;
    // Without an edit on screen a wrongful save would write the same bytes back, and the
    // comparison of the file below could not notice it.
    window.Type(Field::Name, u"Edited");
    window.ExpectMessageBox(end.Message, MB_ICONEXCLAMATION, u"glimmerday");

    end.Command(browser);

    EXPECT_THAT(window.Events, ElementsAre("beep", "box", "focus"));
    EXPECT_EQ(ListBytes(), NumberedRecords(end.Records));
    EXPECT_EQ(window.Shown(Field::Name), u"Edited") << "the edits stay on screen, unsaved";
    EXPECT_EQ(window.Caption, caption);
}

// A list of one record is at both ends at once, so it appears with Next and with Previous.
INSTANTIATE_TEST_SUITE_P(
    BothEnds, ListEndTest,
    ::testing::Values(EndCase{"NextOfOne", 1, 1, cmdNext_Click, u"End Of File!"},
                      EndCase{"PreviousOfOne", 1, 1, cmdPrevious_Click, u"Beginning Of File!"},
                      EndCase{"NextAtLast", 3, 3, cmdNext_Click, u"End Of File!"},
                      EndCase{"PreviousAtFirst", 3, 1, cmdPrevious_Click, u"Beginning Of File!"}),
    [](const auto& info) { return info.param.Name; });

TEST_F(CommandsTest, NextAndPreviousSaveTheRecordOnScreenThenMove) {
    StartOn(NumberedRecords(3));
    window.Type(Field::Name, u"Zed");
    cmdNext_Click(browser);
    // A record takes 804 bytes, so substr(804) skips record 1 and leaves records 2 and 3 as they
    // were written.
    EXPECT_EQ(ListBytes(), NamedRecord("Zed") + NumberedRecords(3).substr(804));
    EXPECT_EQ(window.Shown(Field::Name), u"Person 2");
    EXPECT_EQ(window.Caption, u"Glimmerday List Person #  2 Of  3");

    window.Type(Field::Ring, u"7");
    cmdPrevious_Click(browser);
    const std::string second = Record({{Field::Name, "Person 2"}, {Field::Ring, "7"}});
    EXPECT_EQ(ListBytes(), NamedRecord("Zed") + second + NamedRecord("Person 3"));
    EXPECT_EQ(window.Shown(Field::Name), u"Zed");
    // One focus event for each of the two moves, and no beep or box between them.
    EXPECT_THAT(window.Events, ElementsAre("focus", "focus"));
}

// The name is shown trimmed and saved from what is shown, so a move alone turns "  Ann" into "Ann"
// in the file, with nothing typed.
TEST_F(CommandsTest, SavingAnUnchangedRecordDropsOnlyItsLeadingSpaces) {
    StartOn(NamedRecord("  Ann") + Blank);
    cmdNext_Click(browser);
    EXPECT_EQ(ListBytes(), Ann + Blank);
}

TEST_F(CommandsTest, NewOnAFreshListSavesRecordOneAndAddsABlankRecordTwo) {
    StartWithoutList();
    window.Type(Field::Name, u"Ann");
    cmdNew_Click(browser);
    EXPECT_EQ(ReadBytes("Phone.Dat"), Ann + Blank);
    EXPECT_EQ(window.Caption, u"Glimmerday List Person #  2 Of  2");
    EXPECT_TRUE(window.AllFieldsEmpty());
    EXPECT_THAT(window.Events, ElementsAre("focus"));
}

TEST_F(CommandsTest, NewAtTheLastRecordNumberFailsWithoutWriting) {
    StartOn(Ann);
    // Puts the browser at 2147483647, the largest 32-bit record number, while the file holds a
    // single record. The number after it does not fit, so New has to throw before it writes.
    browser.UseList(ListFile::OpenList(), std::numeric_limits<std::int32_t>::max());
    EXPECT_THROW(cmdNew_Click(browser), FileError);
    EXPECT_EQ(ListBytes(), Ann);
}

// After is the whole expected file, not just the removed part. Shown and Caption tell which record
// takes the place of the deleted one.
struct DeleteCase {
    std::string Name;
    int Records;
    std::int32_t At;
    std::string After;
    Text Shown;
    Text Caption;
};

class DeleteTest : public BrowserFixture, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, RemovesTheRecordOnScreenEditsAndAll) {
    const DeleteCase& removal = GetParam();
    StartOn(NumberedRecords(removal.Records));
    GoTo(removal.At);
    window.Type(Field::Name, u"Edited");
    window.ExpectMessageBox(u"Delete This Person?", MB_YESNO, u"glimmerday", IDYES);

    cmdDelete_Click(browser);

    // Delete leaves the list under the upper-case name, so the result is read from there; when the
    // answer is No, the file is still read as Phone.Dat.
    EXPECT_EQ(ReadBytes("PHONE.DAT"), removal.After);
    EXPECT_EQ(window.Shown(Field::Name), removal.Shown);
    EXPECT_EQ(window.Caption, removal.Caption);
    EXPECT_THAT(window.Events, ElementsAre("box", "focus"));
}

// Deleting record 2 of 3 keeps position 2, where Person 3 has moved up. Deleting record 3 of 3
// leaves nothing at that position, so it drops back to 2. Deleting the only record empties the
// file, yet the caption still reads 1 of 1, as on a start without a list.
INSTANTIATE_TEST_SUITE_P(
    Positions, DeleteTest,
    ::testing::Values(DeleteCase{"Middle", 3, 2, NamedRecord("Person 1") + NamedRecord("Person 3"),
                                 u"Person 3", u"Glimmerday List Person #  2 Of  2"},
                      DeleteCase{"Last", 3, 3, NumberedRecords(2), u"Person 2",
                                 u"Glimmerday List Person #  2 Of  2"},
                      DeleteCase{"Only", 1, 1, "", u"", u"Glimmerday List Person #  1 Of  1"}),
    [](const auto& info) { return info.param.Name; });

TEST_F(CommandsTest, DeleteAnsweredNoKeepsTheFileAndTheEdits) {
    StartOn(NumberedRecords(2));
    window.Type(Field::Name, u"Edited");
    window.ExpectMessageBox(u"Delete This Person?", MB_YESNO, u"glimmerday", IDNO);
    cmdDelete_Click(browser);
    EXPECT_EQ(ReadBytes("Phone.Dat"), NumberedRecords(2));
    EXPECT_EQ(window.Shown(Field::Name), u"Edited");
    // The focus goes back to the window even after No, which differs from a refused Exit.
    EXPECT_THAT(window.Events, ElementsAre("box", "focus"));
}

TEST_F(CommandsTest, ExitAnsweredYesSavesClosesAndEnds) {
    StartOn(NumberedRecords(2));
    window.Type(Field::Name, u"Ann");
    window.ExpectMessageBox(u"Are you sure you want to Exit?", MB_YESNO + MB_ICONQUESTION,
                            u"The Giftkeeper!", IDYES);
    cmdExit_Click(browser);
    // The edit was typed over Person 1 and never saved by a move, so finding Ann in the file shows
    // that Exit itself saves before it closes the list.
    EXPECT_EQ(ReadBytes("Phone.Dat"), Ann + NamedRecord("Person 2"));
    EXPECT_FALSE(browser.List().IsOpen());
    EXPECT_THAT(window.Events, ElementsAre("box", "end"));
}

TEST_F(CommandsTest, ExitAnsweredNoChangesNothing) {
    StartOn(NumberedRecords(2));
    // The unsaved edit makes a save visible: if No still saved, record 1 would read Ann instead of
    // Person 1.
    window.Type(Field::Name, u"Ann");
    window.ExpectMessageBox(u"Are you sure you want to Exit?", MB_YESNO + MB_ICONQUESTION,
                            u"The Giftkeeper!", IDNO);
    cmdExit_Click(browser);
    EXPECT_EQ(ReadBytes("Phone.Dat"), NumberedRecords(2));
    EXPECT_TRUE(browser.List().IsOpen());
    EXPECT_THAT(window.Events, ElementsAre("box")) << "the focus does not move";
}

}  // namespace
}  // namespace giftkeeper
