// SPDX-License-Identifier: GPL-3.0-or-later
// A power cut at every instant of every command that writes. Each command is recorded once,
// operation by operation (power_cut_driver); the power-cut model gives every state that the
// disk may hold at every point of the recording; and each state is put in a scratch folder
// where the program starts as after the cut. It must open one of the complete lists the
// command passes through, byte for byte, except that the records being written at the cut may
// be torn in the disk's sectors (part old, part new, NUL bytes where an appended piece never
// arrived), and of the records an import appends any may be missing or torn, the old ones never;
// a Delete is all or nothing; and once the command has returned, its list is the one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "child_process.h"
#include "core/list_browser.h"
#include "disk_recording.h"
#include "driven_commands.h"
#include "list/list_file.h"
#include "power_cut_model.h"
#include "support/fake_window.h"
#include "support/program_logic.h"
#include "support/records.h"
#include "support/scratch_folder_fixture.h"

namespace giftkeeper {
namespace {

namespace fs = std::filesystem;

// The lists the driven commands pass through.
using driven::Added;
using driven::Edited;
using driven::OldList;
using driven::People;
using driven::Removed;
using driven::StaleCopy;
constexpr std::int64_t Sector = 512;
constexpr std::int64_t RecordBytes = 804;

enum class Layout {
    Plain,       // the list under `ListName` in the folder, with a stale PHONE.TMP beside it
    Symlink,     // "Phone.Dat" a symlink to the list in another folder, a stale PHONE.TMP
    FirstStart,  // no list yet: start-up creates it, inside the recording
};

struct PowerCutCase {
    std::string Name;
    std::string Command;
    giftkeeper::Layout Layout;
    std::string ListName;
    // The complete lists the command passes through, from the old one to the end.
    std::vector<std::string> States;
    // For each step from one of them to the next: the records (from 1) it writes in place or
    // appends, which a cut may tear.
    std::vector<std::vector<std::int64_t>> Torn;
    // For an import: the file it reads, put in the working folder as "people.csv".
    std::string ImportFile = "";
};

void PrintTo(const PowerCutCase& walk, std::ostream* out) {
    *out << walk.Name;
}

// Whether `list` is what a cut between writing `before` and `after` may leave: every record
// the same in both as it is, each sector's part of a torn record from one of the two (or NUL
// bytes, where it lies past the old end), and a length between the two.
bool TornBetween(const std::string& before, const std::string& after,
                 const std::vector<std::int64_t>& torn, const std::string& list) {
    if (list.size() < std::min(before.size(), after.size()) ||
        list.size() > std::max(before.size(), after.size())) {
        return false;
    }
    const auto length = static_cast<std::int64_t>(list.size());
    for (std::int64_t begin = 0; begin < length;) {
        const std::int64_t record = begin / RecordBytes + 1;
        const std::int64_t end =
            std::min({length, (begin / Sector + 1) * Sector, record * RecordBytes});
        const auto from = [&](const std::string& bytes) {
            return static_cast<std::int64_t>(bytes.size()) >= end &&
                   bytes.compare(begin, end - begin, list, begin, end - begin) == 0;
        };
        const bool tearable = std::find(torn.begin(), torn.end(), record) != torn.end();
        const bool fine =
            tearable ? from(before) || from(after) ||
                           (static_cast<std::int64_t>(before.size()) <= begin &&
                            list.find_first_not_of('\0', begin) >= static_cast<std::size_t>(end))
                     : from(before) && from(after);
        if (!fine) {
            return false;
        }
        begin = end;
    }
    // A step that appends several records, as an import does, may leave any number of them.
    const auto [fewest, most] =
        std::minmax({RoundedRecordCount(static_cast<std::int64_t>(before.size()), RecordBytes),
                     RoundedRecordCount(static_cast<std::int64_t>(after.size()), RecordBytes)});
    const std::int64_t count = RoundedRecordCount(length, RecordBytes);
    return fewest <= count && count <= most;
}

// What the program's start-up opens in the working directory: the list's bytes, or the error.
struct StartUp {
    bool Opened = false;
    std::string List;
    std::string Error;
};

StartUp StartProgram() {
    StartUp seen;
    try {
        ProgramLogic<FakeWindow> program;
        ListBrowser& browser = program.Browser;
        browser.Load();
        const auto length = static_cast<std::size_t>(browser.List().Length());
        seen.List.resize(length);
        std::size_t done = 0;
        while (done < length) {
            const ssize_t got = pread(browser.List().Number(), seen.List.data() + done,
                                      length - done, static_cast<off_t>(done));
            if (got <= 0) {
                throw FileError(browser.List().Name(), got < 0 ? errno : EIO);
            }
            done += static_cast<std::size_t>(got);
        }
        seen.Opened = browser.RecordCount() == RoundedRecordCount(length, RecordBytes);
        if (!seen.Opened) {
            seen.Error = "counted " + std::to_string(browser.RecordCount()) + " records";
        }
    } catch (const FileError& error) {
        seen.Error = error.what();
    }
    return seen;
}

class PowerCutWalkTest : public ScratchFolderFixture,
                         public ::testing::WithParamInterface<PowerCutCase> {
  protected:
    // Lays out the folders before the command and runs it in a child, recorded. Gives the
    // tree as it was and the recording.
    std::pair<power_cut::Image, std::vector<disk_recording::Operation>> Record() {
        const PowerCutCase& walk = GetParam();
        const fs::path root = fs::path(path_) / "recorded";
        fs::create_directories(root / "work");
        fs::create_directories(root / "real");
        EXPECT_EQ(chdir((root / "work").c_str()), 0);
        if (walk.Layout == Layout::Plain) {
            WriteBytes(walk.ListName, OldList);
        } else if (walk.Layout == Layout::Symlink) {
            WriteBytes("../real/Phone.Dat", OldList);
            fs::create_symlink("../real/Phone.Dat", "Phone.Dat");
        }
        if (walk.Layout != Layout::FirstStart) {
            WriteBytes("PHONE.TMP", StaleCopy);
        }
        power_cut::Image before = power_cut::Snapshot(root.string());
        std::vector<std::string> arguments = {walk.Command};
        if (!walk.ImportFile.empty()) {
            WriteBytes("people.csv", walk.ImportFile);
            arguments.push_back("people.csv");
        } else if (walk.Layout == Layout::FirstStart) {
            arguments.push_back("first-start");
        }
        const ChildResult run = RunChild(POWER_CUT_DRIVER, arguments, {});
        EXPECT_EQ(run.ExitStatus, 0) << run.Output;
        EXPECT_EQ(chdir(path_.c_str()), 0);
        return {std::move(before), disk_recording::Parse(run.Output)};
    }

    bool Acceptable(const std::string& list, bool commandReturned) const {
        const PowerCutCase& walk = GetParam();
        if (commandReturned) {
            return list == walk.States.back();
        }
        if (std::find(walk.States.begin(), walk.States.end(), list) != walk.States.end()) {
            return true;
        }
        for (std::size_t step = 0; step + 1 < walk.States.size(); ++step) {
            if (TornBetween(walk.States[step], walk.States[step + 1], walk.Torn[step], list)) {
                return true;
            }
        }
        return false;
    }

    // Starts the program on the state in a scratch folder; gives why it fails, or "".
    std::string Check(const power_cut::Image& image, bool commandReturned) {
        const fs::path root = fs::path(path_) / "replayed";
        power_cut::Materialise(image, root.string());
        EXPECT_EQ(chdir((root / "work").c_str()), 0);
        const StartUp seen = StartProgram();
        EXPECT_EQ(chdir(path_.c_str()), 0);
        if (!seen.Opened) {
            return "start-up failed: " + seen.Error;
        }
        if (!Acceptable(seen.List, commandReturned)) {
            return "start-up opened a list of " + std::to_string(seen.List.size()) +
                   " bytes that is none of the lists the command passes through" +
                   (commandReturned ? " (the command had returned: only its end list will do)"
                                    : "");
        }
        return "";
    }
};

std::string Lines(const std::vector<std::string>& items) {
    std::string lines;
    for (const std::string& item : items) {
        lines += "    " + item + "\n";
    }
    return lines.empty() ? "    none\n" : lines;
}

TEST_P(PowerCutWalkTest, EveryStateThatACutMayLeaveOpensACompleteList) {
    const PowerCutCase& walk = GetParam();
    auto [before, operations] = Record();
    ASSERT_FALSE(operations.empty());
    const power_cut::Model model(std::move(before), std::move(operations));
    std::size_t states = 0, checked = 0, failures = 0;
    std::set<std::string> seen;
    for (std::size_t point = 0; point <= model.Operations(); ++point) {
        const bool commandReturned = point == model.Operations();
        for (const power_cut::CrashState& state : model.StatesAt(point)) {
            ++states;
            if (!seen.insert(state.Image.Key() + (commandReturned ? "returned" : "")).second) {
                continue;
            }
            ++checked;
            const std::string fault = Check(state.Image, commandReturned);
            if (fault.empty()) {
                continue;
            }
            if (++failures <= 3) {
                ADD_FAILURE() << walk.Name << ", cut "
                              << (commandReturned
                                      ? "after the last operation"
                                      : "before operation " + model.OperationText(point))
                              << ":\n  " << fault << "\n  kept:\n"
                              << Lines(state.Kept) << "  lost:\n"
                              << Lines(state.Lost) << "  the folders' files:\n"
                              << power_cut::Describe(state.Image);
            }
        }
    }
    std::printf(
        "%s: %zu operations recorded, %zu crash states at %zu points, %zu distinct "
        "folders started\n",
        walk.Name.c_str(), model.Operations(), states, model.Operations() + 1, checked);
    EXPECT_EQ(failures, 0u) << "states that lose the list";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, PowerCutWalkTest,
    ::testing::Values(
        PowerCutCase{"New",
                     "new",
                     Layout::Plain,
                     "Phone.Dat",
                     {OldList, Edited, Edited + NamedRecord("")},
                     {{2}, {4}}},
        PowerCutCase{"Next", "next", Layout::Plain, "Phone.Dat", {OldList, Edited}, {{2}}},
        PowerCutCase{"Previous", "previous", Layout::Plain, "Phone.Dat", {OldList, Edited}, {{2}}},
        PowerCutCase{"SearchFound", "search", Layout::Plain, "Phone.Dat", {OldList, Edited}, {{2}}},
        PowerCutCase{"Exit", "exit", Layout::Plain, "Phone.Dat", {OldList, Edited}, {{2}}},
        PowerCutCase{"Delete", "delete", Layout::Plain, "Phone.Dat", {OldList, Removed}, {{}}},
        PowerCutCase{
            "NextOtherSpelling", "next", Layout::Plain, "phone.dat", {OldList, Edited}, {{2}}},
        PowerCutCase{
            "DeleteOtherSpelling", "delete", Layout::Plain, "phone.dat", {OldList, Removed}, {{}}},
        PowerCutCase{
            "DeleteRemovedBefore", "delete", Layout::Plain, "PHONE.DAT", {OldList, Removed}, {{}}},
        PowerCutCase{"NewBehindSymlink",
                     "new",
                     Layout::Symlink,
                     "Phone.Dat",
                     {OldList, Edited, Edited + NamedRecord("")},
                     {{2}, {4}}},
        PowerCutCase{"DeleteBehindSymlink",
                     "delete",
                     Layout::Symlink,
                     "Phone.Dat",
                     {OldList, Removed},
                     {{}}},
        PowerCutCase{"NewOnFirstStart",
                     "new",
                     Layout::FirstStart,
                     "Phone.Dat",
                     {"", NamedRecord("Edited") + NamedRecord("")},
                     {{1, 2}}},
        PowerCutCase{"Import",
                     "import",
                     Layout::Plain,
                     "Phone.Dat",
                     {OldList, OldList + Added},
                     {{4, 5}},
                     People},
        PowerCutCase{"ImportBehindSymlink",
                     "import",
                     Layout::Symlink,
                     "Phone.Dat",
                     {OldList, OldList + Added},
                     {{4, 5}},
                     People},
        PowerCutCase{"ImportOnFirstStart",
                     "import",
                     Layout::FirstStart,
                     "Phone.Dat",
                     {"", Added},
                     {{1, 2}},
                     People}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace giftkeeper
