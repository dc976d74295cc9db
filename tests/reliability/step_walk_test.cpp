// SPDX-License-Identifier: GPL-3.0-or-later
// Every disk step of every command that writes, crashed and failed in turn. After a crash the
// next start must find exactly one of the states the command passes through, never less; after
// a failure the error must name the file and the reason, and the list must be as it was before
// the step.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "child_process.h"
#include "driven_commands.h"
#include "list/list_file.h"
#include "support/records.h"
#include "support/scratch_folder_fixture.h"

namespace giftkeeper {
namespace {

using ::testing::Contains;

// The lists the driven commands pass through.
using driven::Added;
using driven::Edited;
using driven::FaultAt;
using driven::OldList;
using driven::People;
using driven::Removed;
using driven::StaleCopy;

struct WalkCase {
    std::string Name;
    std::string Command;
    // Empty for a folder with no list at all.
    std::string ListName;
    // The complete lists the command passes through, from the old one to the end.
    std::vector<std::string> States;
    // For an import: the file it reads, put in the folder as "people.csv".
    std::string ImportFile = "";
    // An attribute on the list, which a Delete copies.
    bool Attribute = false;
    // Besides States, what a crash may leave: an import's old list and part of its people.
    std::vector<std::string> AfterACrash = {};
};

// What a crash in an import may leave of the list `old`: it and a prefix of the people added.
std::vector<std::string> PartsOfAnImport(const std::string& old) {
    std::vector<std::string> states;
    for (const std::string& prefix : driven::AddedPrefixes) {
        states.push_back(old + prefix);
    }
    return states;
}

void PrintTo(const WalkCase& walk, std::ostream* out) {
    *out << walk.Name;
}

class StepWalkTest : public ScratchFolderFixture, public ::testing::WithParamInterface<WalkCase> {
  protected:
    void Prepare() {
        for (const std::string& name : DirectoryNames()) {
            ASSERT_EQ(unlink(name.c_str()), 0) << name;
        }
        if (!GetParam().ListName.empty()) {
            WriteBytes(GetParam().ListName, OldList);
            if (GetParam().Attribute) {
                ASSERT_EQ(setxattr(GetParam().ListName.c_str(), "user.origin", "sync", 4, 0), 0);
            }
            WriteBytes("PHONE.TMP", StaleCopy);
        }
        if (!GetParam().ImportFile.empty()) {
            WriteBytes("people.csv", GetParam().ImportFile);
        }
    }

    ChildResult Run(const std::vector<std::string>& environment = {}) {
        std::vector<std::string> arguments = {GetParam().Command};
        if (!GetParam().ImportFile.empty()) {
            arguments.push_back("people.csv");
        }
        return RunChild(STEP_DRIVER, arguments, environment);
    }

    // The steps of an undisturbed run; its end state is checked on the way.
    std::vector<std::string> CleanTrace() {
        Prepare();
        const ChildResult clean = Run();
        EXPECT_EQ(clean.ExitStatus, 0) << clean.Output;
        EXPECT_EQ(NextStartSees(), GetParam().States.back());
        std::vector<std::string> steps;
        std::istringstream lines(clean.Output);
        for (std::string line; std::getline(lines, line);) {
            steps.push_back(line);
        }
        return steps;
    }

    // What the program shows when it is started again: the list it opens. A working copy left
    // behind must not reach that list, not even through the next removal.
    std::string NextStartSees() {
        ListFile list = ListFile::OpenList();
        const std::string bytes = ReadBytes(list.Name());
        const std::int32_t count = list.CountRecords();
        if (count > 1) {
            list.RemoveRecord(1, count);
            EXPECT_EQ(ReadBytes("PHONE.DAT"), bytes.substr(804)) << "a later removal";
        }
        return bytes;
    }
};

// A state becomes durable at its commit step: the sync of a saved record or the rename that
// puts a rewritten list in place.
bool IsCommit(const std::string& step) {
    return step.starts_with("fdatasync ") || step.starts_with("rename ");
}

// "error: <file>: <reason>", the file being the list, its working copy, the folder, or the file
// an import reads; after the command's commit, "error: <file>: the person was deleted, but <what
// failed>: <reason>".
bool NamesAFileAndTheReason(const std::string& output, const std::string& reason,
                            bool committed = false) {
    const std::string prefix = "error: ";
    const std::string suffix = ": " + reason + "\n";
    if (!output.starts_with(prefix) || !output.ends_with(suffix)) {
        return false;
    }
    std::string file = output.substr(prefix.size(), output.size() - prefix.size() - suffix.size());
    if (committed) {
        const std::size_t done = file.find(": the person was deleted, but ");
        if (done == std::string::npos) {
            return false;
        }
        file.resize(done);
    }
    return file == "Phone.Dat" || file == "phone.dat" || file == "PHONE.DAT" ||
           file == "PHONE.TMP" || file == "people.csv" || file.starts_with("/");
}

TEST_P(StepWalkTest, EveryWriteIsDurableBeforeTheCommandReturns) {
    const std::vector<std::string> steps = CleanTrace();
    EXPECT_EQ(std::count_if(steps.begin(), steps.end(), IsCommit),
              static_cast<long>(GetParam().States.size() - 1));
    for (std::size_t index = 0; index < steps.size(); ++index) {
        if (steps[index].starts_with("pwrite ") && !steps[index].ends_with(" PHONE.TMP")) {
            // An import's chunks follow one another, then one sync.
            std::size_t next = index + 1;
            while (next < steps.size() && steps[next] == steps[index]) {
                ++next;
            }
            ASSERT_LT(next, steps.size());
            EXPECT_TRUE(steps[next].starts_with("fdatasync")) << steps[index];
        }
    }
}

TEST_P(StepWalkTest, CrashAtAnyStepLeavesACompleteOldOrNewList) {
    const std::vector<std::string> steps = CleanTrace();
    for (std::size_t step = 1; step <= steps.size(); ++step) {
        SCOPED_TRACE("crash before step " + std::to_string(step) + ": " + steps[step - 1]);
        Prepare();
        const ChildResult crashed = Run(FaultAt(step, "crash"));
        EXPECT_EQ(crashed.Signal, SIGKILL);
        std::vector<std::string> states = GetParam().States;
        states.insert(states.end(), GetParam().AfterACrash.begin(), GetParam().AfterACrash.end());
        EXPECT_THAT(states, Contains(NextStartSees()));
    }
}

// An import, which can be run again as it was.
class ImportRerunTest : public StepWalkTest {};

TEST_P(ImportRerunTest, AnImportCrashedAtAnyStepCompletesWhenRunAgainAddingNobodyTwice) {
    const std::vector<std::string> steps = CleanTrace();
    for (std::size_t step = 1; step <= steps.size(); ++step) {
        SCOPED_TRACE("crash before step " + std::to_string(step) + ": " + steps[step - 1]);
        Prepare();
        EXPECT_EQ(Run(FaultAt(step, "crash")).Signal, SIGKILL);
        const ChildResult again = Run();
        EXPECT_EQ(again.ExitStatus, 0) << again.Output;
        EXPECT_EQ(NextStartSees(), GetParam().States.back());
    }
}

TEST_P(StepWalkTest, FailureAtAnyStepIsReportedAndKeepsTheListAsBefore) {
    const std::vector<std::string> steps = CleanTrace();
    for (const auto& [action, reason] :
         {std::pair{"ENOSPC", "No space left on device"}, std::pair{"EIO", "Input/output error"}}) {
        for (std::size_t step = 1; step <= steps.size(); ++step) {
            SCOPED_TRACE(std::string(action) + " at step " + std::to_string(step) + ": " +
                         steps[step - 1]);
            Prepare();
            const ChildResult failed = Run(FaultAt(step, action));
            // Closing a descriptor that wrote nothing, a folder, the file an import reads or a
            // list not yet written through, cannot lose anything; when it fails the command may
            // go on.
            const bool wroteNothing =
                steps[step - 1] == "close ." || steps[step - 1] == "close people.csv" ||
                (steps[step - 1].starts_with("close ") &&
                 std::none_of(steps.begin(), steps.begin() + step - 1,
                              [](const std::string& done) { return done.starts_with("pwrite"); }));
            if (wroteNothing && failed.ExitStatus == 0) {
                EXPECT_EQ(NextStartSees(), GetParam().States.back());
                continue;
            }
            EXPECT_EQ(failed.ExitStatus, 2) << "never reported as success";
            const auto committed = std::count_if(steps.begin(), steps.begin() + step - 1, IsCommit);
            // A failure after a Delete's rename is reported as what it is: the Delete is done.
            const bool deleted = GetParam().Command == "delete" && committed > 0;
            EXPECT_TRUE(NamesAFileAndTheReason(failed.Output, reason, deleted)) << failed.Output;
            EXPECT_EQ(NextStartSees(), GetParam().States[committed]);
        }
    }
}

TEST_P(StepWalkTest, ShortWritesAndCopiesAreCompleted) {
    const std::vector<std::string> steps = CleanTrace();
    for (std::size_t step = 1; step <= steps.size(); ++step) {
        std::vector<std::string> actions;
        if (steps[step - 1].starts_with("pwrite") ||
            steps[step - 1].starts_with("copy_file_range")) {
            actions.push_back("short");
        }
        if (steps[step - 1].starts_with("copy_file_range")) {
            actions.push_back("EXDEV");  // no copying inside the kernel here: copied through memory
        }
        for (const std::string& action : actions) {
            SCOPED_TRACE(action + " at step " + std::to_string(step));
            Prepare();
            const ChildResult run = Run(FaultAt(step, action));
            EXPECT_EQ(run.ExitStatus, 0) << run.Output;
            EXPECT_EQ(NextStartSees(), GetParam().States.back());
        }
    }
}

const WalkCase Imports[] = {
    {"Import",
     "import",
     "Phone.Dat",
     {OldList, OldList + Added},
     People,
     false,
     PartsOfAnImport(OldList)},
    {"ImportOtherSpelling",
     "import",
     "PHONE.DAT",
     {OldList, OldList + Added},
     People,
     false,
     PartsOfAnImport(OldList)},
    {"ImportWithoutAList", "import", "", {"", Added}, People, false, PartsOfAnImport("")},
};

INSTANTIATE_TEST_SUITE_P(
    Commands, StepWalkTest,
    ::testing::Values(
        WalkCase{"New", "new", "Phone.Dat", {OldList, Edited, Edited + NamedRecord("")}},
        WalkCase{"Next", "next", "Phone.Dat", {OldList, Edited}},
        WalkCase{"Previous", "previous", "Phone.Dat", {OldList, Edited}},
        WalkCase{"SearchFound", "search", "Phone.Dat", {OldList, Edited}},
        WalkCase{"Exit", "exit", "Phone.Dat", {OldList, Edited}},
        WalkCase{"Delete", "delete", "Phone.Dat", {OldList, Removed}},
        WalkCase{"DeleteOtherSpelling", "delete", "phone.dat", {OldList, Removed}},
        WalkCase{"DeleteWithAnAttribute", "delete", "Phone.Dat", {OldList, Removed}, "", true},
        Imports[0], Imports[1], Imports[2],
        WalkCase{"ImportFromTheWindow",
                 "window-import",
                 "Phone.Dat",
                 {OldList, Edited, Edited + Added},
                 People}),
    [](const auto& info) { return info.param.Name; });

INSTANTIATE_TEST_SUITE_P(Imports, ImportRerunTest, ::testing::ValuesIn(Imports),
                         [](const auto& info) { return info.param.Name; });

// A fault the driver does not know would run the command undisturbed, and a walk of such faults
// would pass testing nothing.
class StepDriverTest : public ScratchFolderFixture {};

TEST_F(StepDriverTest, RefusesAFaultItDoesNotKnowBeforeAnyStep) {
    for (const char* fault : {"ENOSPACE", "eio", "crash ", ""}) {
        SCOPED_TRACE(std::string("fault \"") + fault + "\"");
        WriteBytes("Phone.Dat", OldList);
        const ChildResult refused = RunChild(STEP_DRIVER, {"new"}, FaultAt(1, fault));
        EXPECT_EQ(refused.ExitStatus, 64);
        EXPECT_EQ(refused.Output, "");
        EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"Phone.Dat"});
        EXPECT_EQ(ReadBytes("Phone.Dat"), OldList);
    }
}

class FileSizeLimitTest : public ScratchFolderFixture {};

TEST_F(FileSizeLimitTest, NewBeyondTheLimitFailsAndLeavesTheSavedList) {
    for (const std::size_t room : {0, 400}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        WriteBytes("Phone.Dat", OldList);
        const ChildResult failed =
            RunChild(STEP_DRIVER, {"new"},
                     {"GIFTKEEPER_FILE_SIZE_LIMIT=" + std::to_string(OldList.size() + room)});
        EXPECT_EQ(failed.ExitStatus, 2);
        EXPECT_EQ(failed.Output, "error: Phone.Dat: File too large\n");
        EXPECT_EQ(ReadBytes("Phone.Dat"), Edited) << "the save fits; the new record is undone";
    }
}

// On the last record, New writes the save and the new record in one write. When that write
// fails, the save still reaches the disk, as it does when it is written on its own first, and
// nothing of the new record does.
class NewOnTheLastRecordTest : public ScratchFolderFixture {};

TEST_F(NewOnTheLastRecordTest, AFailedAppendKeepsTheSave) {
    const std::string saved =
        NamedRecord("Person 1") + NamedRecord("Person 2") + NamedRecord("Edited");
    const struct {
        std::vector<std::string> Environment;
        std::string Reason;
    } cases[] = {
        {FaultAt(1, "ENOSPC"), "No space left on device"},
        {FaultAt(1, "EIO"), "Input/output error"},
        {FaultAt(2, "EIO"), "Input/output error"},
        {{"GIFTKEEPER_FILE_SIZE_LIMIT=" + std::to_string(OldList.size())}, "File too large"},
        {{"GIFTKEEPER_FILE_SIZE_LIMIT=" + std::to_string(OldList.size() + 400)}, "File too large"},
    };
    for (const auto& [environment, reason] : cases) {
        SCOPED_TRACE(environment.front());
        WriteBytes("Phone.Dat", OldList);
        const ChildResult failed = RunChild(STEP_DRIVER, {"new", "3"}, environment);
        EXPECT_EQ(failed.ExitStatus, 2) << "never reported as success";
        EXPECT_EQ(failed.Output, "error: Phone.Dat: " + reason + "\n");
        EXPECT_EQ(ReadBytes("Phone.Dat"), saved);
    }
}

// At the last record number a list can have, New has no number for a new record; the entry on
// screen is still saved before it says so.
TEST_F(NewOnTheLastRecordTest, AtTheLastRecordNumberTheSaveComesFirst) {
    constexpr std::int64_t Records = 2147483647;
    const int list = open("Phone.Dat", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(list, 0);
    ASSERT_EQ(ftruncate(list, Records * 804), 0) << "the file system must allow sparse files";
    ASSERT_EQ(close(list), 0);

    const ChildResult failed = RunChild(STEP_DRIVER, {"new", std::to_string(Records)}, {});
    EXPECT_EQ(failed.ExitStatus, 2);
    EXPECT_EQ(failed.Output, "error: Phone.Dat: File too large\n");
    const int reader = open("Phone.Dat", O_RDONLY | O_CLOEXEC);
    std::string last(804, '?');
    EXPECT_EQ(pread(reader, last.data(), 804, (Records - 1) * 804), 804);
    struct stat status;
    EXPECT_EQ(fstat(reader, &status), 0);
    close(reader);
    EXPECT_TRUE(last.starts_with("Edited ")) << "the name typed is saved";
    EXPECT_EQ(status.st_size, Records * 804) << "no record is added";
}

// An export to a file that holds last year's: crashed or failed at any of its steps, the file
// holds last year's export or the whole new one, never a part; a failure names the file and
// the reason and leaves nothing of its own behind.
class ExportWalkTest : public ScratchFolderFixture {
  protected:
    const std::string LastYears = "last year's export\r\n";

    void Prepare() {
        for (const std::string& name : DirectoryNames()) {
            ASSERT_EQ(unlink(name.c_str()), 0) << name;
        }
        WriteBytes("Phone.Dat", OldList);
        WriteBytes("gifts.csv", LastYears);
    }

    ChildResult Run(const std::vector<std::string>& environment = {}) {
        return RunChild(STEP_DRIVER, {"export", "gifts.csv"}, environment);
    }
};

TEST_F(ExportWalkTest, CrashOrFailureAtAnyStepLeavesTheOldOrTheWholeNewExport) {
    Prepare();
    const ChildResult clean = Run();
    ASSERT_EQ(clean.ExitStatus, 0) << clean.Output;
    const std::string exported = ReadBytes("gifts.csv");
    ASSERT_NE(exported, LastYears);
    std::vector<std::string> steps;
    std::istringstream lines(clean.Output);
    for (std::string line; std::getline(lines, line);) {
        steps.push_back(line);
    }
    const auto rename = std::find_if(steps.begin(), steps.end(), [](const std::string& step) {
        return step.starts_with("rename ");
    });
    ASSERT_NE(rename, steps.end()) << "the export is renamed into place";
    const std::size_t renameStep = static_cast<std::size_t>(rename - steps.begin()) + 1;

    for (std::size_t step = 1; step <= steps.size(); ++step) {
        for (const auto& [action, reason] :
             {std::pair{"crash", ""}, std::pair{"ENOSPC", "No space left on device"},
              std::pair{"EIO", "Input/output error"}}) {
            SCOPED_TRACE(std::string(action) + " at step " + std::to_string(step) + ": " +
                         steps[step - 1]);
            Prepare();
            const ChildResult run = Run(FaultAt(step, action));
            const std::string expected = step > renameStep ? exported : LastYears;
            if (std::string_view(action) == "crash") {
                EXPECT_EQ(run.Signal, SIGKILL);
                EXPECT_EQ(ReadBytes("gifts.csv"), expected);
                continue;
            }
            if (run.ExitStatus == 0) {
                // Only a close of what was never written may fail without harm.
                EXPECT_TRUE(steps[step - 1].starts_with("close ")) << run.Output;
                EXPECT_EQ(ReadBytes("gifts.csv"), exported);
            } else {
                EXPECT_EQ(run.ExitStatus, 1);
                EXPECT_TRUE(run.Output.starts_with("giftkeeper: ")) << run.Output;
                EXPECT_TRUE(run.Output.ends_with(std::string(": ") + reason + "\n")) << run.Output;
                EXPECT_EQ(ReadBytes("gifts.csv"), expected);
            }
            EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"Phone.Dat", "gifts.csv"}));
        }
    }
}

}  // namespace
}  // namespace giftkeeper
