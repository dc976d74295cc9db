// SPDX-License-Identifier: GPL-3.0-or-later
// The list in folders that others can write to or share: planted working copies, a list that is
// no file, a list shared by a group, a list behind a symlink and one list reached from two
// folders. Each setup runs the program as a child, as its user, and compares every file in the
// scratch folder, bytes, link, owner, group and mode, before and after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "fake_window.h"
#include "program_logic.h"
#include "records.h"
#include "scratch_directory.h"
#include "window/list_browser.h"

namespace giftkeeper {
namespace {

// Two people who share a family folder, by number only: no account is needed for them.
constexpr uid_t Alice = 4101;
constexpr uid_t Bob = 4102;
constexpr gid_t Family = 4200;

const std::string OldList = NumberedRecords(3);
const std::string Removed = NamedRecord("Person 1") + NamedRecord("Person 3");

struct Entry {
    char type = '?';    // 'f' file, 'd' folder, 'l' symlink
    std::string bytes;  // a file's content or a link's target
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << entry.type << " " << entry.owner << ":" << entry.group << " 0" << std::oct
               << entry.mode << std::dec << " (" << entry.bytes.size() << " bytes)";
}

// Every entry below the working directory, by its path, links not followed.
using Snapshot = std::map<std::string, Entry>;

Snapshot TakeSnapshot() {
    Snapshot snapshot;
    for (const auto& item : std::filesystem::recursive_directory_iterator(".")) {
        const std::string path = item.path().lexically_relative(".").string();
        struct stat status;
        EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
        Entry entry{'?', "", status.st_uid, status.st_gid, status.st_mode & 07777};
        if (S_ISREG(status.st_mode)) {
            entry.type = 'f';
            entry.bytes = ReadBytes(path);
        } else if (S_ISDIR(status.st_mode)) {
            entry.type = 'd';
        } else if (S_ISLNK(status.st_mode)) {
            entry.type = 'l';
            entry.bytes = std::filesystem::read_symlink(path).string();
        }
        snapshot[path] = entry;
    }
    return snapshot;
}

Entry File(const std::string& bytes, mode_t mode, uid_t owner = 0, gid_t group = 0) {
    return Entry{'f', bytes, owner, group, mode};
}

void Put(const std::string& path, const std::string& bytes, mode_t mode, uid_t owner = 0,
         gid_t group = 0) {
    WriteBytes(path, bytes);
    ASSERT_EQ(chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void Folder(const std::string& path, mode_t mode = 0755, uid_t owner = 0, gid_t group = 0) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// One start of the program: as whom, in which folder, which command, and what it must say.
struct ProgramRun {
    std::optional<uid_t> user;  // root when empty; otherwise a member of Family
    std::string folder;
    std::string command;
    int exitStatus;
    std::string output;  // the beginning of what it prints
};

struct FolderCase {
    std::string name;
    std::function<void()> prepare;
    // A program that has the list open in this folder while the runs start.
    std::string openIn;
    std::vector<ProgramRun> runs;
    // Turns the snapshot taken before into the one expected after.
    std::function<void(Snapshot&)> changes;
};

void PrintTo(const FolderCase& setup, std::ostream* out) {
    *out << setup.name;
}

class HostileFolderTest : public ScratchDirectory,
                          public ::testing::WithParamInterface<FolderCase> {
  protected:
    ChildResult Start(const ProgramRun& run) {
        EXPECT_EQ(chdir((path_ + "/" + run.folder).c_str()), 0) << run.folder;
        ChildResult result;
        if (run.user) {
            result = RunChild(
                "/usr/bin/setpriv",
                {"--reuid=" + std::to_string(*run.user), "--regid=" + std::to_string(*run.user),
                 "--groups=" + std::to_string(Family), STEP_DRIVER, run.command},
                {});
        } else {
            result = RunChild(STEP_DRIVER, {run.command}, {});
        }
        EXPECT_EQ(chdir(path_.c_str()), 0);
        return result;
    }
};

TEST_P(HostileFolderTest, WritesOnlyTheListAndLocksNobodyOut) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the setups give files to other owners: run as root";
    }
    // Everyone may reach the scratch folder, as a home folder that others may enter.
    ASSERT_EQ(chmod(path_.c_str(), 0755), 0);
    GetParam().prepare();
    const Snapshot before = TakeSnapshot();

    std::optional<ProgramLogic<FakeWindow>> first;
    if (!GetParam().openIn.empty()) {
        ASSERT_EQ(chdir(GetParam().openIn.c_str()), 0);
        first.emplace();
        first->browser.Load();
        ASSERT_TRUE(first->browser.FileNum.IsOpen());
        ASSERT_EQ(chdir(path_.c_str()), 0);
    }
    for (const ProgramRun& run : GetParam().runs) {
        SCOPED_TRACE(run.command + " in " + run.folder);
        const ChildResult result = Start(run);
        EXPECT_EQ(result.exitStatus, run.exitStatus) << result.output;
        EXPECT_TRUE(result.output.starts_with(run.output)) << result.output;
    }

    Snapshot expected = before;
    GetParam().changes(expected);
    const Snapshot after = TakeSnapshot();
    for (const auto& [path, entry] : expected) {
        EXPECT_TRUE(after.contains(path)) << path << " is gone";
        if (after.contains(path)) {
            EXPECT_EQ(after.at(path), entry) << path;
        }
    }
    for (const auto& [path, entry] : after) {
        EXPECT_TRUE(expected.contains(path)) << path << " appeared: " << entry;
    }
}

// What "exit" leaves in a new list: the driver shows record 2 of the empty list and saves it.
const std::string SavedIntoNewList = std::string(804, '\0') + NamedRecord("Edited");

void PlantCopyLink(const std::string& copy) {
    Folder("home", 0700);
    Put("home/diary.txt", "Dear diary", 0600);
    Folder("shared", 01777);
    ASSERT_EQ(symlink("../home/diary.txt", ("shared/" + copy).c_str()), 0);
}

void SharedFamilyList() {
    Folder("shared", 0770, 0, Family);
    Put("shared/Phone.Dat", OldList, 0660, Alice, Family);
}

void OneListTwoFolders() {
    Folder("A");
    Put("A/Phone.Dat", OldList, 0600);
    Folder("B");
    ASSERT_EQ(symlink("../A/Phone.Dat", "B/Phone.Dat"), 0);
}

const std::string AlreadyOpen =
    "ended: The gift list in this folder is already open in another Giftkeeper window.\n";

INSTANTIATE_TEST_SUITE_P(
    Setups, HostileFolderTest,
    ::testing::Values(
        FolderCase{
            "PlantedCopySymlink",
            [] { PlantCopyLink("PHONE.TMP"); },
            "",
            {{{}, "shared", "exit", 0, ""}},
            [](Snapshot& files) { files["shared/Phone.Dat"] = File(SavedIntoNewList, 0600); }},
        FolderCase{
            "PlantedCopySymlinkOtherCase",
            [] { PlantCopyLink("phone.tmp"); },
            "",
            {{{}, "shared", "exit", 0, ""}},
            [](Snapshot& files) { files["shared/Phone.Dat"] = File(SavedIntoNewList, 0600); }},
        FolderCase{"CopyIsAFolder",
                   [] {
                       Folder("shared");
                       Folder("shared/PHONE.TMP", 0700);
                       Put("shared/PHONE.TMP/kept.txt", "kept", 0600);
                   },
                   "",
                   {{{}, "shared", "start", 0, ""}, {{}, "shared", "start", 0, ""}},
                   [](Snapshot& files) { files["shared/Phone.Dat"] = File("", 0600); }},
        FolderCase{"CopyOfSomeoneElse",
                   [] {
                       Folder("shared", 01777);
                       Put("shared/PHONE.TMP", NumberedRecords(1), 0666, Bob, Bob);
                   },
                   "",
                   {{{}, "shared", "start", 0, ""}},
                   [](Snapshot& files) { files["shared/Phone.Dat"] = File("", 0600); }},
        FolderCase{"ListIsDevNull",
                   [] {
                       Folder("shared");
                       ASSERT_EQ(symlink("/dev/null", "shared/Phone.Dat"), 0);
                   },
                   "",
                   {{{}, "shared", "delete", 2, "error: Phone.Dat: not a regular file\n"}},
                   [](Snapshot&) {}},
        FolderCase{"SharedGroupDeletedByAMember",
                   SharedFamilyList,
                   "",
                   {{Bob, "shared", "delete", 0, ""}, {Alice, "shared", "next", 0, ""}},
                   [](Snapshot& files) {
                       files.erase("shared/Phone.Dat");
                       // Bob cannot give the file to Alice; the group and mode keep her access,
                       // and her start opens it (at its last record, Next saves nothing).
                       files["shared/PHONE.DAT"] = File(Removed, 0660, Bob, Family);
                   }},
        FolderCase{"SharedGroupDeletedByRoot",
                   SharedFamilyList,
                   "",
                   {{{}, "shared", "delete", 0, ""}},
                   [](Snapshot& files) {
                       files.erase("shared/Phone.Dat");
                       files["shared/PHONE.DAT"] = File(Removed, 0660, Alice, Family);
                   }},
        FolderCase{"SymlinkedListDeleted",
                   [] {
                       Folder("synced");
                       Put("synced/gifts.dat", OldList, 0640);
                       Folder("work");
                       ASSERT_EQ(symlink("../synced/gifts.dat", "work/Phone.Dat"), 0);
                   },
                   "",
                   {{{}, "work", "delete", 0, ""}},
                   [](Snapshot& files) { files["synced/gifts.dat"].bytes = Removed; }},
        FolderCase{"LinkedListNamedLikeTheCopy",
                   [] {
                       Folder("shared");
                       Put("shared/phone.tmp", OldList, 0600);
                       ASSERT_EQ(symlink("phone.tmp", "shared/Phone.Dat"), 0);
                   },
                   "",
                   {{{}, "shared", "delete", 2, "error: /"}},
                   [](Snapshot&) {}},
        FolderCase{"SecondProgramThroughALink",
                   OneListTwoFolders,
                   "A",
                   {{{}, "B", "delete", 3, AlreadyOpen}},
                   [](Snapshot&) {}},
        FolderCase{"SecondProgramBesideTheRealList",
                   OneListTwoFolders,
                   "B",
                   {{{}, "A", "delete", 3, AlreadyOpen}},
                   [](Snapshot&) {}}),
    [](const auto& info) { return info.param.name; });

class StartUpStepsTest : public ScratchDirectory {};

std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(StartUpStepsTest, ACreatedListIsSyncedIntoItsFolder) {
    const ChildResult clean = RunChild(STEP_DRIVER, {"start"}, {});
    ASSERT_EQ(clean.exitStatus, 0) << clean.output;
    const std::vector<std::string> steps = Lines(clean.output);
    const auto created = std::find(steps.begin(), steps.end(), "open Phone.Dat");
    ASSERT_NE(created, steps.end()) << clean.output;
    const auto synced = std::find(created, steps.end(), "fsync .");
    ASSERT_NE(synced, steps.end()) << "the folder is synced after the list is created";

    // A failing sync is reported, naming the folder; the new list stays.
    ASSERT_EQ(unlink("Phone.Dat"), 0);
    const long step = synced - steps.begin() + 1;
    const ChildResult failed =
        RunChild(STEP_DRIVER, {"start"},
                 {"GIFTKEEPER_STEP=" + std::to_string(step), "GIFTKEEPER_STEP_ACTION=EIO"});
    EXPECT_EQ(failed.exitStatus, 2);
    EXPECT_EQ(failed.output, "error: " + path_ + ": Input/output error\n");
    EXPECT_EQ(ReadBytes("Phone.Dat"), "");
}

class SparseSearchTest : public ScratchDirectory {};

TEST_F(SparseSearchTest, ReadsOnlyTheDataOfASparseList) {
    constexpr std::int64_t Records = 2147483647;
    const int list = open("Phone.Dat", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(list, 0);
    ASSERT_EQ(ftruncate(list, Records * 804), 0) << "the file system must allow sparse files";
    const std::string first = NamedRecord("Person 1");
    const std::string last = NamedRecord("Person 3");
    ASSERT_EQ(pwrite(list, first.data(), 804, 0), 804);
    ASSERT_EQ(pwrite(list, last.data(), 804, (Records - 1) * 804), 804);
    ASSERT_EQ(close(list), 0);

    // The data extents, widened to whole records.
    std::vector<std::pair<std::int64_t, std::int64_t>> extents;
    const int reader = open("Phone.Dat", O_RDONLY | O_CLOEXEC);
    for (off_t data = lseek(reader, 0, SEEK_DATA); data >= 0;
         data = lseek(reader, lseek(reader, data, SEEK_HOLE), SEEK_DATA)) {
        const off_t hole = lseek(reader, data, SEEK_HOLE);
        extents.emplace_back(data / 804 * 804, (hole + 803) / 804 * 804);
        if (hole >= Records * 804) {
            break;
        }
    }
    close(reader);
    ASSERT_EQ(extents.size(), 2u) << "one extent at each end";

    const ChildResult run = RunChild(STEP_DRIVER, {"search"}, {"GIFTKEEPER_TRACE_READS=1"});
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    std::int64_t bytesRead = 0;
    bool readTheLast = false;
    for (const std::string& line : Lines(run.output)) {
        std::istringstream fields(line);
        std::string call, name;
        std::int64_t offset = 0, size = 0;
        fields >> call >> name >> offset >> size;
        if (call != "pread") {
            continue;
        }
        SCOPED_TRACE(line);
        EXPECT_TRUE(std::any_of(extents.begin(), extents.end(), [&](const auto& extent) {
            return offset >= extent.first && offset + size <= extent.second;
        })) << "a read outside the data";
        bytesRead += size;
        readTheLast = readTheLast || offset + size == Records * 804;
    }
    EXPECT_TRUE(readTheLast);
    EXPECT_LT(bytesRead, 1 << 20) << "of a list of 1.7 TB";
    // The search found Person 3 and moved there, after saving record 2.
    struct stat status;
    ASSERT_EQ(stat("Phone.Dat", &status), 0);
    EXPECT_EQ(status.st_size, Records * 804);
    EXPECT_LT(status.st_blocks, 1024) << "still sparse";
}

}  // namespace
}  // namespace giftkeeper
