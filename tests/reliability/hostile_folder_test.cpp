// SPDX-License-Identifier: GPL-3.0-or-later
// The list in folders that others can write to or share, and the exports written there: planted
// working copies and symlinks, a
// list that is no file, a list shared by a group, a list behind a symlink, one list reached by
// several names and several lists behind links in one folder, a list replaced while the program
// runs, locks held by others, ACLs and attributes, umasks, root in a user's folder, stray
// entries named like the list. Each setup runs the program as a child, as its user, and compares
// every file in the scratch folder, bytes, link, owner, group, mode, ACL and user attributes,
// before and after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "core/list_browser.h"
#include "driven_commands.h"
#include "exchange/exchange.h"
#include "support/fake_window.h"
#include "support/program_logic.h"
#include "support/records.h"
#include "support/scratch_folder_fixture.h"

namespace giftkeeper {
namespace {

// Two people who share a family folder, by number only: no account is needed for them.
constexpr uid_t Alice = 4101;
constexpr uid_t Bob = 4102;
// Runs as Alice or Bob get this as their one supplementary group, while their primary group has
// the same number as the user. Access through Family thus comes from a folder's or file's group,
// not from the primary group.
constexpr gid_t Family = 4200;

// The lists the driven commands pass through.
using driven::Edited;
using driven::OldList;
using driven::Removed;

struct Entry {
    char Type = '?';    // 'f' file, 'd' folder, 'l' symlink
    std::string Bytes;  // a file's content or a link's target
    uid_t Owner = 0;
    gid_t Group = 0;
    mode_t Mode = 0;
    // The access and default ACLs and the user.* attributes, as stored: "name=value\n" each.
    std::string Attributes;
    // Compares the six fields and nothing else. Inode numbers and times are not kept, so a list
    // replaced by an equal copy with the same owner, mode and attributes counts as unchanged.
    bool operator==(const Entry&) const = default;
};

// Prints an entry for a failed comparison, such as "f 4101:4200 0660 (804 bytes, 0 bytes of
// attributes)". The stream is set back to decimal after the mode, or the sizes behind it would
// come out in octal. Contents are given by size alone, so two entries that differ in bytes of
// equal number print alike.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << entry.Type << " " << entry.Owner << ":" << entry.Group << " 0" << std::oct
               << entry.Mode << std::dec << " (" << entry.Bytes.size() << " bytes, "
               << entry.Attributes.size() << " bytes of attributes)";
}

// Gathers the attributes of the path itself, without following a symlink, as one string that can
// be compared. A file system without attributes makes the listing fail with -1; the loop then does
// not run and the result is empty.
std::string AttributesOf(const std::string& path) {
    std::vector<char> names(65536);
    const ssize_t size = llistxattr(path.c_str(), names.data(), names.size());
    std::vector<std::string> kept;
    for (ssize_t start = 0; start < size;) {
        const std::string name(names.data() + start);
        // The names come one after another, each closed by a zero byte. For "user.a" and "user.b",
        // 14 bytes in all, the starts are 0 and 7, and the next one, 14, ends the loop.
        start += static_cast<ssize_t>(name.size()) + 1;
        // Others, such as the security labels that a system may attach to files by itself, are
        // left out, as they would differ from the expected entries without the program having done
        // anything.
        if (name.starts_with("system.posix_acl_") || name.starts_with("user.")) {
            kept.push_back(name);
        }
    }
    // The kernel promises no order for the names. Unsorted, two files with the same attributes
    // could compare as different.
    std::sort(kept.begin(), kept.end());
    std::string attributes;
    for (const std::string& name : kept) {
        std::vector<char> value(65536);
        const ssize_t length = lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        EXPECT_GE(length, 0) << path << " " << name;
        // An ACL value contains zero bytes, so the string is built with its length. A failed read
        // is reported above and counts as empty here, since a length of -1 would ask for a huge
        // string.
        attributes += name + "=" + std::string(value.data(), std::max<ssize_t>(length, 0)) + "\n";
    }
    return attributes;
}

// An ACL in the form the kernel stores it: a version, then (tag, permissions, id) entries.
struct AclEntry {
    // Permissions are the digits of a mode: 6 is read and write, 4 is read, 0 is nothing.
    std::uint16_t Tag;
    std::uint16_t Permissions;
    // The default is for entries that name nobody, such as the owner's or the mask; a User entry
    // gives the number of the user it is for.
    std::uint32_t Id = 0xffffffff;
};
constexpr std::uint16_t UserObject = 0x01, User = 0x02, GroupObject = 0x04, Mask = 0x10,
                        Other = 0x20;

// Stores the ACL directly as an extended attribute; `which` picks the access ACL or, for a folder,
// the default one that new files in it inherit. The entries must come in the order of the tags
// above, and an ACL that names a user needs a Mask, or the kernel refuses it.
void SetAcl(const std::string& path, const char* which, std::initializer_list<AclEntry> entries) {
    std::string stored;
    const auto put = [&](auto value) {
        // The fields are appended one by one, without padding: 4 bytes of version, then 2 + 2 + 4
        // for each entry, so five entries make 44 bytes.
        stored.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    put(std::uint32_t{2});
    for (const AclEntry& entry : entries) {
        put(entry.Tag);
        put(entry.Permissions);
        put(entry.Id);
    }
    ASSERT_EQ(setxattr(path.c_str(), which, stored.data(), stored.size(), 0), 0) << path;
}

// Every entry below the working directory, by its path, links not followed.
using Snapshot = std::map<std::string, Entry>;

// Works on the current directory, so the test must be back in the scratch folder whenever it calls
// this. It runs as root, which can read the entries whatever their mode and owner.
Snapshot TakeSnapshot() {
    Snapshot snapshot;
    for (const auto& item : std::filesystem::recursive_directory_iterator(".")) {
        // Drops the leading "./", so that the keys read "shared/Phone.Dat", the way the setups
        // write them.
        const std::string path = item.path().lexically_relative(".").string();
        struct stat status;
        EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
        // The mask keeps the permissions with setuid, setgid and sticky, and drops the file type,
        // which goes into Type. Something that is no file, folder or link keeps the '?' and so
        // differs from the entries the setups expect.
        Entry entry{
            '?', "", status.st_uid, status.st_gid, status.st_mode & 07777, AttributesOf(path)};
        if (S_ISREG(status.st_mode)) {
            entry.Type = 'f';
            entry.Bytes = ReadBytes(path);
        } else if (S_ISDIR(status.st_mode)) {
            entry.Type = 'd';
        } else if (S_ISLNK(status.st_mode)) {
            entry.Type = 'l';
            // The target is kept as written, not resolved, so a link that was made anew with
            // another spelling of the same place shows as a change.
            entry.Bytes = std::filesystem::read_symlink(path).string();
        }
        snapshot[path] = entry;
    }
    return snapshot;
}

// An expected file has no ACL and no user attributes, so a file that picked some up, say from its
// folder's default ACL, fails the comparison.
Entry File(const std::string& bytes, mode_t mode, uid_t owner = 0, gid_t group = 0) {
    return Entry{'f', bytes, owner, group, mode, ""};
}

void Put(const std::string& path, const std::string& bytes, mode_t mode, uid_t owner = 0,
         gid_t group = 0) {
    WriteBytes(path, bytes);
    // The owner is set before the mode, because a change of owner can clear the setuid and setgid
    // bits. The mode is set outright, so it does not depend on the umask the test was started
    // with.
    ASSERT_EQ(chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void Folder(const std::string& path, mode_t mode = 0755, uid_t owner = 0, gid_t group = 0) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(chown(path.c_str(), owner, group), 0) << path;
    // mkdir cuts the mode by the umask: with 022, a 01777 folder would come out without write
    // permission for group and others. This sets the mode in full.
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// One start of the program: as whom, in which folder, which command, and what it must say.
struct ProgramRun {
    std::optional<uid_t> User;  // root when empty; otherwise a member of Family
    std::string Folder;
    std::string Command;
    // As the driver ends: 0 for success, 1 for a failed command line export, 2 for an error, 3
    // when the program ended at start-up, for instance because the list is open elsewhere.
    int ExitStatus;
    // The test compares the beginning alone, so an empty string accepts whatever is printed, such
    // as the list of steps.
    std::string Output;  // the beginning of what it prints
    // For the step driver: GIFTKEEPER_RUN and the like.
    std::vector<std::string> Environment = {};
    mode_t Umask = 022;
    // Shell commands run first in a mount namespace of the run's own, such as a bind mount.
    std::string Mounts = "";
};

// As on a system without /proc: /proc/self/fd is an empty folder (the sanitizers still find the
// rest of /proc that they need).
const std::string WithoutProc = "mount -t tmpfs none /proc/$$/fd";

struct FolderCase {
    // Becomes part of the test's name, so it has to be unique among the setups and made of
    // letters, digits and underscores.
    std::string Name;
    // Runs with the scratch folder as the working directory, so the paths in a setup are relative
    // to that.
    std::function<void()> Prepare;
    // A program that has the list open in this folder while the runs start.
    std::string OpenIn;
    // They run one after another on the same files with no reset between them, so a later run
    // meets what an earlier one left, and Changes describes the state after the last.
    std::vector<ProgramRun> Runs;
    // Turns the snapshot taken before into the one expected after.
    std::function<void(Snapshot&)> Changes;
    // Something another program holds while the runs start, such as a lock.
    std::function<Descriptor()> Hold = {};
};

// GoogleTest finds this by its name and uses it when it prints the parameter; without it, a
// failure would show the raw bytes of the struct.
void PrintTo(const FolderCase& setup, std::ostream* out) {
    *out << setup.Name;
}

// A run's command and its argument ("export gifts.csv"), as the driver's arguments.
std::vector<std::string> Words(const std::string& command) {
    // Splits at white space and knows no quotes, so an argument with a space in it cannot be
    // given.
    std::vector<std::string> words;
    std::istringstream stream(command);
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

class HostileFolderTest : public ScratchFolderFixture,
                          public ::testing::WithParamInterface<FolderCase> {
  protected:
    // Runs the driver once and waits for its result. The child inherits the folder and the umask
    // from this process, so both are set here before the start and put back after it; the next run
    // and the snapshots rely on that.
    ChildResult Start(const ProgramRun& run) {
        EXPECT_EQ(chdir((path_ + "/" + run.Folder).c_str()), 0) << run.Folder;
        const mode_t previous = umask(run.Umask);
        ChildResult result;
        const std::vector<std::string> command = Words(run.Command);
        // Puts the command's words behind a launcher's own arguments, which end with the driver,
        // so that the launcher passes them on to it.
        const auto with = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.end(), command.begin(), command.end());
            return arguments;
        };
        if (run.User) {
            // setpriv gives up root before it starts the driver. Family is given outright, so no
            // account or group file has to know these numbers. A run with a User takes this branch
            // even when it has Mounts, which then are not made.
            result = RunChild("/usr/bin/setpriv",
                              with({"--reuid=" + std::to_string(*run.User),
                                    "--regid=" + std::to_string(*run.User),
                                    "--groups=" + std::to_string(Family), STEP_DRIVER}),
                              run.Environment);
        } else if (!run.Mounts.empty()) {
            // Private propagation keeps the run's mounts out of the rest of the system. In the
            // shell, the first word after the script is "$0", here the driver, and the others are
            // "$@", so exec starts it with its arguments as they were. exec also keeps the process
            // number, so a mount made on /proc/$$/fd is what the driver then finds as
            // /proc/self/fd.
            result = RunChild("/usr/bin/unshare",
                              with({"--mount", "--propagation", "private", "/bin/sh", "-c",
                                    run.Mounts + " && exec \"$0\" \"$@\"", STEP_DRIVER}),
                              run.Environment);
        } else {
            result = RunChild(STEP_DRIVER, command, run.Environment);
        }
        umask(previous);
        EXPECT_EQ(chdir(path_.c_str()), 0);
        return result;
    }
};

// Whether a run can have mounts of its own: not where the root is no mount point, as in a chroot.
bool CanMountPrivately() {
    // Tried once with a command that does nothing else; the static keeps the answer for the other
    // setups.
    static const bool can =
        RunChild("/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/true"}, {})
            .ExitStatus == 0;
    return can;
}

TEST_P(HostileFolderTest, WritesOnlyTheListAndLocksNobodyOut) {
    // Root is needed to give files away with chown and to start a run as another user, so without
    // it the setup is skipped, not failed.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, as the setups give files to other owners";
    }
    const auto& runs = GetParam().Runs;
    if (std::any_of(runs.begin(), runs.end(),
                    [](const ProgramRun& run) { return !run.Mounts.empty(); }) &&
        !CanMountPrivately()) {
        GTEST_SKIP() << "no mount namespace of its own can be made here (a chroot?)";
    }
    // Everyone may reach the scratch folder, as a home folder that others may enter.
    ASSERT_EQ(chmod(path_.c_str(), 0755), 0);
    GetParam().Prepare();
    // Taken after Prepare and before anything opens the list, so what start-up itself creates
    // counts as a change that the setup must expect.
    const Snapshot before = TakeSnapshot();

    // This first program lives in the test's own process. It is declared outside the block so that
    // it keeps the list open until the test ends, through the runs below.
    std::optional<ProgramLogic<FakeWindow>> first;
    if (!GetParam().OpenIn.empty()) {
        ASSERT_EQ(chdir(GetParam().OpenIn.c_str()), 0);
        first.emplace();
        first->Browser.Load();
        // Without an open list here, a second program would have nothing to be refused for, and
        // its result would say nothing.
        ASSERT_TRUE(first->Browser.List().IsOpen());
        ASSERT_EQ(chdir(path_.c_str()), 0);
    }
    // Kept in a variable because closing the descriptor would release the lock. A setup without
    // Hold gets an empty Descriptor, which holds nothing.
    const Descriptor held = GetParam().Hold ? GetParam().Hold() : Descriptor();
    for (const ProgramRun& run : GetParam().Runs) {
        SCOPED_TRACE(run.Command + " in " + run.Folder);
        const ChildResult result = Start(run);
        EXPECT_EQ(result.ExitStatus, run.ExitStatus) << result.Output;
        // A mismatch does not stop the test: the files are compared even when a run ended
        // otherwise than expected.
        EXPECT_TRUE(result.Output.starts_with(run.Output)) << result.Output;
    }

    // Starts from what was there, so a setup names just its differences, and an entry it does not
    // mention must come out exactly as it went in.
    Snapshot expected = before;
    GetParam().Changes(expected);
    const Snapshot after = TakeSnapshot();
    for (const auto& [path, entry] : expected) {
        EXPECT_TRUE(after.contains(path)) << path << " is gone";
        // at() throws for a path that is missing, so a file that is gone is reported above and not
        // compared.
        if (after.contains(path)) {
            EXPECT_EQ(after.at(path), entry) << path;
        }
    }
    // The loop above cannot see new files. This one finds them, such as a working copy left behind
    // or a file made through a planted link.
    for (const auto& [path, entry] : after) {
        EXPECT_TRUE(expected.contains(path)) << path << " appeared: " << entry;
    }
}

// What "exit" leaves in a new list: the driver shows record 2 of the empty list and saves it.
const std::string SavedIntoNewList = std::string(804, '\0') + NamedRecord("Edited");

// Lays a link with a working copy's name in a folder that everyone may write to; it leads to a
// private file. A program that opened the copy through the link would overwrite the diary, which
// the snapshot would show. `copy` gives the spelling, as two are tried.
void PlantCopyLink(const std::string& copy) {
    Folder("home", 0700);
    Put("home/diary.txt", "Dear diary", 0600);
    Folder("shared", 01777);
    ASSERT_EQ(symlink("../home/diary.txt", ("shared/" + copy).c_str()), 0);
}

// The folder is open to the group, so a member can make and remove names in it, and the list can
// be written by the group as well.
void SharedFamilyList() {
    Folder("shared", 0770, 0, Family);
    Put("shared/Phone.Dat", OldList, 0660, Alice, Family);
}

void OneListTwoFolders() {
    Folder("A");
    Put("A/Phone.Dat", OldList, 0600);
    Folder("B");
    // The target is resolved from the folder the link is in, so it starts at B and not at the
    // working directory.
    ASSERT_EQ(symlink("../A/Phone.Dat", "B/Phone.Dat"), 0);
}

const std::string AlreadyOpen =
    "ended: The gift list in this folder is already open in another Giftkeeper window.\n";
const std::string Replaced = "error: Phone.Dat: was replaced by another program\n";

// A family folder (setgid, group-writable) or a user's home, holding what Alice left there.
void FamilyFolder() {
    // The setgid bit makes new files take the group Family, so a list that Bob creates here is
    // expected as Bob's with that group.
    Folder("family", 02770, 0, Family);
}
void AlicesHome() {
    Folder("home", 0700, Alice, Alice);
}
void AlicesLostCopy(const std::string& folder) {
    // Four records, where OldList has three, so that a copy wrongly taken for the list can be told
    // by its content.
    Put(folder + "/PHONE.TMP", NumberedRecords(4), 0660, Alice, folder == "home" ? Alice : Family);
}

// A list, and the file that another program (a sync client, a restore) will rename over it.
void ListAndItsReplacement() {
    Folder("shared");
    Put("shared/Phone.Dat", OldList, 0600);
    // Five records, so the replacement can be told from the old list and from anything the program
    // would save.
    Put("shared/restored.dat", NumberedRecords(5), 0600);
}
void ListReplaced(Snapshot& files) {
    files.erase("shared/restored.dat");
    // The replacing file must survive byte for byte: a program that went on writing to the name
    // would put its edit into it, and one that replaced it would lose it.
    files["shared/Phone.Dat"] = File(NumberedRecords(5), 0600);
}
// With no step to wait for, the driver runs this just before the command. The program has then
// opened the old list at start-up, and the name leads to another file when it comes to save.
const std::vector<std::string> RenameOverTheList = {"GIFTKEEPER_RUN=mv restored.dat Phone.Dat"};

// Both folders reach their list through a link into one shared folder. With "alice.dat" as
// `second` the two are the same list and the second program must be refused; with "bob.dat" they
// are two lists that must not get in each other's way.
void ListBehindTwoLinks(const std::string& second) {
    Folder("synced");
    Put("synced/alice.dat", OldList, 0600);
    Put("synced/bob.dat", OldList, 0600);
    Folder("A");
    ASSERT_EQ(symlink("../synced/alice.dat", "A/Phone.Dat"), 0);
    Folder("B");
    ASSERT_EQ(symlink(("../synced/" + second).c_str(), "B/Phone.Dat"), 0);
}

// Another program's lock on `path`: a whole-folder flock, or a read lock on a list.
std::function<Descriptor()> Locked(const std::string& path, bool readLock) {
    // Gives a function instead of the lock itself, because the path exists only after Prepare has
    // run. The descriptor it returns carries the lock.
    return [=] {
        Descriptor held(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        EXPECT_TRUE(held.IsOpen()) << path;
        struct flock lock {};
        // The other fields stay zero: a start and length of 0 cover the whole file, and an OFD
        // lock requires a process number of 0.
        lock.l_type = F_RDLCK;
        // Both locks belong to the open file and not to the process, so they last until `held` is
        // closed, and they conflict with locks taken by the child. A descriptor opened for reading
        // is enough for either.
        EXPECT_EQ(readLock ? fcntl(held.Get(), F_OFD_SETLK, &lock) : flock(held.Get(), LOCK_EX), 0);
        return held;
    };
}

void LinkPlantedByBob(const std::string& target) {
    Folder("family", 0770, 0, Family);
    ASSERT_EQ(symlink(target.c_str(), "family/Phone.Dat"), 0);
    // lchown changes the link itself. chown would follow it and give the target to Bob.
    ASSERT_EQ(lchown("family/Phone.Dat", Bob, Bob), 0);
}

void ListBesideAStray(const std::function<void()> stray) {
    Folder("shared");
    Put("shared/Phone.Dat", OldList, 0600);
    // Made last, beside a list already in place, so each setup differs in the stray entry alone.
    stray();
}

// A group that Alice belonged to once: she is no member now.
constexpr gid_t FormerGroup = 4300;

// The export of OldList as CSV.
const std::string OldListCsv =
    "Name,Age,Relation,Home Phone,Work Phone,E-Mail,Comments,Shirt,Pants Waist,Pants Length,"
    "Shoes,Hat,Ring,Coat\r\nPerson 1,,,,,,,,,,,,,\r\nPerson 2,,,,,,,,,,,,,\r\n"
    "Person 3,,,,,,,,,,,,,\r\n";

// A sticky folder that everyone may write to, such as /tmp, with Alice's list in it.
void AlicesListInASharedTmp() {
    // In a sticky folder everyone may add names, but a name can be removed or renamed only by the
    // owner of the entry or of the folder, or by root.
    Folder("tmp", 01777);
    Put("tmp/Phone.Dat", OldList, 0600, Alice, Alice);
}

void PlantedBy(uid_t owner, const std::string& target, const std::string& link) {
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(lchown(link.c_str(), owner, owner), 0) << link;
}

// A shell command run as Bob.
std::string AsBob(const std::string& command) {
    // The command is put between single quotes, so it cannot contain one itself. Bob loses his
    // supplementary groups here, so Family gives him no access.
    return "/usr/bin/setpriv --reuid=" + std::to_string(Bob) + " --regid=" + std::to_string(Bob) +
           " --clear-groups /bin/sh -c '" + command + "'";
}

// Each case lists its name, the preparation, the folder where a first program has the list open,
// the runs, the expected changes and perhaps a lock. A run lists its user ({} is root), folder,
// command, exit status, the beginning of the output and, where needed, environment, umask and
// mounts.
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
                       // With a file inside, the folder cannot be removed by a plain rmdir, and a
                       // loss would show in the snapshot. The second start meets the list that the
                       // first one created beside it.
                       Put("shared/PHONE.TMP/kept.txt", "kept", 0600);
                   },
                   "",
                   {{{}, "shared", "start", 0, ""}, {{}, "shared", "start", 0, ""}},
                   [](Snapshot& files) { files["shared/Phone.Dat"] = File("", 0600); }},
        FolderCase{"CopyOfSomeoneElse",
                   [] {
                       Folder("shared", 01777);
                       // With no list in the folder, a leftover copy could be taken for one. Bob
                       // owns this one, so its record must not become root's list: a new empty
                       // list is expected and his file stays.
                       Put("shared/PHONE.TMP", NumberedRecords(1), 0666, Bob, Bob);
                   },
                   "",
                   {{{}, "shared", "start", 0, ""}},
                   [](Snapshot& files) { files["shared/Phone.Dat"] = File("", 0600); }},
        FolderCase{"ListIsDevNull",
                   [] {
                       Folder("shared");
                       // The device opens and takes writes without complaint, so a program that
                       // did not look at the file's type would lose the list without an error.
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
                       // Unlike Bob in the setup above, root can give the new file to Alice, so
                       // here owner, group and mode are all expected as before.
                       files["shared/PHONE.DAT"] = File(Removed, 0660, Alice, Family);
                   }},
        FolderCase{"SymlinkedListDeleted",
                   [] {
                       Folder("synced");
                       Put("synced/gifts.dat", OldList, 0640);
                       Folder("work");
                       // Behind a link the list keeps its real name: the link is expected
                       // unchanged, and gifts.dat differs in its bytes but not in its mode 0640.
                       // There is no move to PHONE.DAT as for a list without a link.
                       ASSERT_EQ(symlink("../synced/gifts.dat", "work/Phone.Dat"), 0);
                   },
                   "",
                   {{{}, "work", "delete", 0, ""}},
                   [](Snapshot& files) { files["synced/gifts.dat"].Bytes = Removed; }},
        FolderCase{"LinkedListNamedLikeTheCopy",
                   [] {
                       Folder("shared");
                       Put("shared/phone.tmp", OldList, 0600);
                       // The list behind the link has the working copy's name in another spelling,
                       // so a Delete that made its copy there could destroy its own source. It is
                       // refused and nothing changes. The message begins with an absolute path
                       // that depends on the scratch folder, so the comparison stops at its first
                       // slash.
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
                   [](Snapshot&) {}},
        FolderCase{
            "CopyOfAnotherUserThenDelete",
            [] {
                // There is no list yet. Bob's start-up makes an empty one before the Delete is
                // refused for Alice's copy, which is why Phone.Dat is expected although the run
                // ends with 2.
                FamilyFolder();
                AlicesLostCopy("family");
            },
            "",
            {{Bob, "family", "delete", 2,
              "error: PHONE.TMP: belongs to another user, so it is left alone\n"}},
            [](Snapshot& files) { files["family/Phone.Dat"] = File("", 0600, Bob, Family); }},
        FolderCase{"RootDeleteBesideAUsersCopy",
                   [] {
                       AlicesHome();
                       AlicesLostCopy("home");
                   },
                   "",
                   {{{},
                     "home",
                     "delete",
                     2,
                     "error: PHONE.TMP: belongs to another user, so it is left alone\n"},
                    {Alice, "home", "start", 0, ""}},
                   // Root's new list is Alice's, as her folder is, so that she can open it.
                   [](Snapshot& files) { files["home/Phone.Dat"] = File("", 0600, Alice, Alice); }},
        FolderCase{"ListReplacedThenSaved",
                   ListAndItsReplacement,
                   "",
                   {{{}, "shared", "next", 2, Replaced, RenameOverTheList}},
                   ListReplaced},
        FolderCase{"ListReplacedThenDeleted",
                   ListAndItsReplacement,
                   "",
                   {{{}, "shared", "delete", 2, Replaced, RenameOverTheList}},
                   ListReplaced},
        FolderCase{
            "ListReplacedDuringStartUp",
            ListAndItsReplacement,
            "",
            // Start-up looks again, and opens the list now in place.
            {{{},
              "shared",
              "start",
              0,
              "",
              {"GIFTKEEPER_RUN_AT=open Phone.Dat", "GIFTKEEPER_RUN=mv restored.dat Phone.Dat"}}},
            ListReplaced},
        FolderCase{"LinkedListReplacedThenDeleted",
                   [] {
                       // The replacement happens at the link's target while the link stays the
                       // same, so looking at the link alone would show nothing. The message still
                       // names Phone.Dat, the name the program uses for the list.
                       Folder("synced");
                       Put("synced/gifts.dat", OldList, 0600);
                       Put("synced/restored.dat", NumberedRecords(5), 0600);
                       Folder("work");
                       ASSERT_EQ(symlink("../synced/gifts.dat", "work/Phone.Dat"), 0);
                   },
                   "",
                   {{{},
                     "work",
                     "delete",
                     2,
                     Replaced,
                     {"GIFTKEEPER_RUN=mv ../synced/restored.dat ../synced/gifts.dat"}}},
                   [](Snapshot& files) {
                       files.erase("synced/restored.dat");
                       files["synced/gifts.dat"] = File(NumberedRecords(5), 0600);
                   }},
        FolderCase{"SecondProgramThroughAHardLink",
                   [] {
                       Folder("A");
                       Put("A/Phone.Dat", OldList, 0600);
                       Folder("B");
                       // Two names of one inode, in different folders and spellings, and neither
                       // of them a symlink. Nothing in the paths tells that the list is shared, so
                       // the refusal has to come from the file itself.
                       ASSERT_EQ(link("A/Phone.Dat", "B/PHONE.DAT"), 0);
                   },
                   "A",
                   {{{}, "B", "delete", 3, AlreadyOpen}},
                   [](Snapshot&) {}},
        FolderCase{"SecondProgramThroughABindMount",
                   [] {
                       Folder("A");
                       Put("A/Phone.Dat", OldList, 0600);
                       // B stays empty outside the run. In the run's own namespace A is mounted
                       // over it, but the shell's working directory still is the folder beneath
                       // the mount; the cd enters the path anew and so reaches A.
                       Folder("B");
                   },
                   "A",
                   {{{},
                     "B",
                     "delete",
                     3,
                     AlreadyOpen,
                     {},
                     022,
                     "mount --bind ../A ../B && cd \"$(pwd -P)\""}},
                   [](Snapshot&) {}},
        FolderCase{"SecondProgramThroughAnotherLink",
                   [] { ListBehindTwoLinks("alice.dat"); },
                   "A",
                   {{{}, "B", "delete", 3, AlreadyOpen}},
                   [](Snapshot&) {}},
        FolderCase{"TwoListsBehindLinksInOneFolder",
                   [] { ListBehindTwoLinks("bob.dat"); },
                   "A",
                   {{{}, "B", "delete", 0, ""}},
                   [](Snapshot& files) { files["synced/bob.dat"].Bytes = Removed; }},
        FolderCase{"FolderLockedByAnotherUser",
                   [] {
                       // The test holds an exclusive flock on the folder itself, which whoever can
                       // open it could take. Alice must not be locked out by that: her Next saves
                       // the name typed for record 2, which gives Edited.
                       AlicesHome();
                       Put("home/Phone.Dat", OldList, 0600, Alice, Alice);
                   },
                   "",
                   {{Alice, "home", "next", 0, ""}},
                   [](Snapshot& files) { files["home/Phone.Dat"].Bytes = Edited; },
                   Locked("home", false)},
        FolderCase{"ListReadLockedByAnotherProgram",
                   [] {
                       Folder("shared");
                       // Readable by all, as a read lock needs no more than an open for reading.
                       // Here the lock is on the list, and the save is refused with the bytes
                       // unchanged.
                       Put("shared/Phone.Dat", OldList, 0644);
                   },
                   "",
                   {{{},
                     "shared",
                     "next",
                     2,
                     "error: Phone.Dat: is locked for reading by another program\n"}},
                   [](Snapshot&) {},
                   Locked("shared/Phone.Dat", true)},
        FolderCase{"PlantedLinkToTheUsersOwnFile",
                   [] {
                       AlicesHome();
                       // Alice may write to this file, so permissions would not stop her program
                       // from overwriting it through Bob's link. What has to stop it is that the
                       // link belongs to another user.
                       Put("home/notes.sh", "echo hello", 0700, Alice, Alice);
                       LinkPlantedByBob("../home/notes.sh");
                   },
                   "",
                   {{Alice, "family", "exit", 2,
                     "error: Phone.Dat: is a symlink made by another user, so it is not "
                     "followed\n"}},
                   [](Snapshot&) {}},
        FolderCase{"LinkToAKernelSetting",
                   [] {
                       Folder("shared");
                       // The kernel shows such a setting as a regular file, so the type in its
                       // mode does not tell it from a list. Root's save would change the setting,
                       // so the refusal must come before a write.
                       ASSERT_EQ(symlink("/proc/sys/kernel/hostname", "shared/Phone.Dat"), 0);
                   },
                   "",
                   {{{}, "shared", "exit", 2, "error: Phone.Dat: not a regular file\n"}},
                   [](Snapshot&) {}},
        FolderCase{"ForeignSpellingInAStickyFolder",
                   [] {
                       Folder("tmp", 01777);
                       Put("tmp/Phone.Dat", OldList, 0600, Alice, Alice);
                       // Bob's file has the name that a Delete would otherwise give Alice's list,
                       // and its mode lets her open it. Her Next must still find her own list and
                       // not this one.
                       Put("tmp/PHONE.DAT", "", 0666, Bob, Bob);
                   },
                   "",
                   {{Alice, "tmp", "next", 0, ""}, {Alice, "tmp", "delete", 0, ""}},
                   // The Delete leaves Bob's file alone, and the list keeps its name.
                   [](Snapshot& files) { files["tmp/Phone.Dat"].Bytes = Removed; }},
        FolderCase{
            "AclAndAttributesKept",
            [] {
                Folder("shared");
                Put("shared/Phone.Dat", OldList, 0600);
                // Root's list, which Bob may read and write by a named entry. With an ACL, the
                // group digits of the mode show the mask, so the snapshot holds 0660 and not the
                // 0600 given to Put.
                SetAcl("shared/Phone.Dat", "system.posix_acl_access",
                       {{UserObject, 6}, {User, 6, Bob}, {GroupObject, 0}, {Mask, 6}, {Other, 0}});
                ASSERT_EQ(setxattr("shared/Phone.Dat", "user.origin", "sync", 4, 0), 0);
            },
            "",
            // Bob's access is kept: his Previous saves record 2.
            {{{}, "shared", "delete", 0, ""}, {Bob, "shared", "previous", 0, ""}},
            [](Snapshot& files) {
                // The entry is copied whole before its old name is erased, so owner, mode, ACL and
                // user.origin are expected to follow the list to its new name.
                files["shared/PHONE.DAT"] = files["shared/Phone.Dat"];
                // The Delete removes record 2 of three, so Person 3 moves up to 2. Bob's run then
                // types Edited over that record, and Previous saves it.
                files["shared/PHONE.DAT"].Bytes = NamedRecord("Person 1") + NamedRecord("Edited");
                files.erase("shared/Phone.Dat");
            }},
        FolderCase{
            "FolderDefaultAclNotGivenToTheList",
            [] {
                Folder("shared");
                // A file made in this folder inherits access for Bob, and so does the working copy
                // of a Delete. The list itself was never open to him, so the rewritten list must
                // have no ACL either.
                SetAcl("shared", "system.posix_acl_default",
                       {{UserObject, 7}, {User, 6, Bob}, {GroupObject, 5}, {Mask, 7}, {Other, 5}});
                Put("shared/Phone.Dat", OldList, 0600);
                // The list has just inherited the ACL as well. It is removed before the chmod,
                // because while an ACL with a mask is there, the group digits of chmod set the
                // mask instead of the group's own rights.
                ASSERT_EQ(removexattr("shared/Phone.Dat", "system.posix_acl_access"), 0);
                ASSERT_EQ(chmod("shared/Phone.Dat", 0600), 0);
            },
            "",
            {{{}, "shared", "delete", 0, ""}},
            [](Snapshot& files) {
                files.erase("shared/Phone.Dat");
                files["shared/PHONE.DAT"] = File(Removed, 0600);
            }},
        FolderCase{"NewListUnderAStrictUmask",
                   AlicesHome,
                   "",
                   {{Alice, "home", "exit", 0, "", {}, 0277}, {Alice, "home", "start", 0, ""}},
                   [](Snapshot& files) {
                       // A umask of 0277 cuts 0600 down to 0400, with which Alice could not open
                       // her list for writing the next time. The expected mode is 0600 all the
                       // same, and the second run opens it under the usual umask.
                       files["home/Phone.Dat"] = File(SavedIntoNewList, 0600, Alice, Alice);
                   }},
        FolderCase{"RootStartInAUsersFolder",
                   AlicesHome,
                   "",
                   {{{}, "home", "exit", 0, ""}, {Alice, "home", "start", 0, ""}},
                   [](Snapshot& files) {
                       // Root makes the list, but it is expected to belong to the folder's owner;
                       // left to root with mode 0600, it would make Alice's start in the second
                       // run fail.
                       files["home/Phone.Dat"] = File(SavedIntoNewList, 0600, Alice, Alice);
                   }},
        FolderCase{"StrayFolderBesideTheList",
                   [] { ListBesideAStray([] { Folder("shared/PHONE.DAT"); }); },
                   "",
                   {{{}, "shared", "next", 0, ""}, {{}, "shared", "delete", 0, ""}},
                   [](Snapshot& files) { files["shared/Phone.Dat"].Bytes = Removed; }},
        FolderCase{
            "DanglingLinkBesideTheList",
            [] { ListBesideAStray([] { ASSERT_EQ(symlink("gone.dat", "shared/PHONE.DAT"), 0); }); },
            "",
            {{{}, "shared", "next", 0, ""}, {{}, "shared", "delete", 0, ""}},
            [](Snapshot& files) { files["shared/Phone.Dat"].Bytes = Removed; }},
        FolderCase{"FolderThatCannotBeListed",
                   [] {
                       // Others may enter this folder but not read its names, so the program
                       // cannot search it for spellings of the list and has to open the name
                       // directly.
                       Folder("locked", 0711);
                       Put("locked/Phone.Dat", OldList, 0666);
                   },
                   "",
                   {{Alice, "locked", "next", 0, ""}},
                   [](Snapshot& files) { files["locked/Phone.Dat"].Bytes = Edited; }},
        FolderCase{"RecoveredCopySwappedForALink",
                   [] {
                       Folder("home", 0700);
                       Put("home/diary.txt", "Dear diary", 0600);
                       Folder("shared");
                       // There is no list, so start-up recovers this copy by renaming it. Just
                       // before that step the command moves it away and puts a link to the diary
                       // in its place.
                       Put("shared/PHONE.TMP", OldList, 0600);
                   },
                   "",
                   {{{},
                     "shared",
                     "start",
                     2,
                     "error: PHONE.TMP: was replaced by another program while it became the "
                     "list\n",
                     {"GIFTKEEPER_RUN_AT=rename PHONE.TMP",
                      "GIFTKEEPER_RUN=mv PHONE.TMP ../kept.tmp && ln -s ../home/diary.txt "
                      "PHONE.TMP"}}},
                   [](Snapshot& files) {
                       // The moved copy takes its entry along, so it is copied here before the
                       // next line puts the link under the old name. No Phone.Dat is added: the
                       // link must not have become the list.
                       files["kept.tmp"] = files["shared/PHONE.TMP"];
                       // Linux shows a symlink with mode 0777, whatever the umask.
                       files["shared/PHONE.TMP"] = Entry{'l', "../home/diary.txt", 0, 0, 0777, ""};
                   }},
        FolderCase{"ExportThroughAnotherUsersLink",
                   [] {
                       AlicesHome();
                       Put("home/notes.txt", "my notes", 0600, Alice, Alice);
                       AlicesListInASharedTmp();
                       // The same trap as for the list, set for an export: Alice may write to her
                       // notes, so an export that followed the link would replace them. She gets
                       // the command line's own message and status 1.
                       PlantedBy(Bob, "../home/notes.txt", "tmp/gifts.csv");
                   },
                   "",
                   {{Alice, "tmp", "export gifts.csv", 1,
                     "giftkeeper: gifts.csv: is a symlink made by another user, so it is not "
                     "followed\n"}},
                   [](Snapshot&) {}},
        FolderCase{"ExportIntoAnotherUsersFile",
                   [] {
                       AlicesListInASharedTmp();
                       // The mode would let Alice write here, so the refusal rests on the owner.
                       // Bob could read or change what she exported into a file of his.
                       Put("tmp/gifts.csv", "Bob's", 0666, Bob, Bob);
                   },
                   "",
                   {{Alice, "tmp", "export gifts.csv", 1,
                     "giftkeeper: gifts.csv: belongs to another user, so an export does not "
                     "replace it\n"}},
                   [](Snapshot&) {}},
        FolderCase{"ExportAsRootThroughAUsersLink",
                   [] {
                       // The other way round: here the user lays the link and root exports. Root
                       // may write anywhere, so permissions cannot protect the file.
                       Put("system.conf", "root's own", 0600);
                       AlicesHome();
                       Put("home/Phone.Dat", OldList, 0600, Alice, Alice);
                       PlantedBy(Alice, "../system.conf", "home/gifts.csv");
                   },
                   "",
                   {{{},
                     "home",
                     "export gifts.csv",
                     1,
                     "giftkeeper: gifts.csv: is a symlink made by another user, so it is not "
                     "followed\n"}},
                   [](Snapshot&) {}},
        FolderCase{"ExportNamedLikeTheList",
                   [] {
                       Folder("shared");
                       // Two spellings are tried, one of the list and one of the working copy, the
                       // second with a folder in front. Both are refused, so the comparison must
                       // ignore case and look at the last part of the path. Here no list is in
                       // danger of being opened by that spelling, but a later start could take the
                       // export for one.
                       Put("shared/Phone.Dat", OldList, 0600);
                   },
                   "",
                   {{{},
                     "shared",
                     "export PHONE.DAT",
                     1,
                     "giftkeeper: PHONE.DAT: is named like the gift list, so an export does not "
                     "write there\n"},
                    {{},
                     "shared",
                     "export ../shared/phone.tmp",
                     1,
                     "giftkeeper: ../shared/phone.tmp: is named like the gift list"}},
                   [](Snapshot&) {}},
        FolderCase{
            "ExportFailsWholeOrReplacesKeepingAccess",
            [] {
                Folder("shared");
                Put("shared/Phone.Dat", OldList, 0600);
                Put("shared/gifts.csv", "last year's", 0640, 0, Family);
                // Bob may read the old export by this entry. The new one is expected to carry the
                // same ACL, attribute, owner, group and mode, as only its bytes change below.
                SetAcl("shared/gifts.csv", "system.posix_acl_access",
                       {{UserObject, 6}, {User, 4, Bob}, {GroupObject, 4}, {Mask, 4}, {Other, 0}});
                ASSERT_EQ(setxattr("shared/gifts.csv", "user.origin", "sync", 4, 0), 0);
            },
            "",
            // An export replaces last year's, keeping its access; one that fails for a full disk
            // leaves the file as it was.
            {{{}, "shared", "export gifts.csv", 0, ""},
             {{},
              "shared",
              "export gifts.csv",
              1,
              "giftkeeper: gifts.csv: File too large\n",
              {"GIFTKEEPER_FILE_SIZE_LIMIT=100"}}},
            [](Snapshot& files) { files["shared/gifts.csv"].Bytes = OldListCsv; }},
        FolderCase{
            "CopyClosedToOthersWhileWritten",
            [] {
                Folder("shared");
                // The copy inherits access for Bob from its folder, and it exists while the list
                // is still being written into it. It must be closed to him from the moment it is
                // made, not just at the end.
                SetAcl("shared", "system.posix_acl_default",
                       {{UserObject, 7}, {User, 6, Bob}, {GroupObject, 5}, {Mask, 7}, {Other, 5}});
                Put("shared/Phone.Dat", OldList, 0660);
                ASSERT_EQ(removexattr("shared/Phone.Dat", "system.posix_acl_access"), 0);
                ASSERT_EQ(chmod("shared/Phone.Dat", 0660), 0);
                // Bob's own folder, where his command makes the file "opened" if it could open the
                // copy. The snapshot expects the folder to stay empty, so one success of his fails
                // the test.
                Folder("bob", 0700, Bob, Bob);
            },
            "",
            // Bob tries to open the working copy just after it is made.
            {{{},
              "shared",
              "delete",
              0,
              "",
              {"GIFTKEEPER_RUN_AFTER=open PHONE.TMP",
               "GIFTKEEPER_RUN=" + AsBob("exec 3<>PHONE.TMP && touch ../bob/opened")}}},
            [](Snapshot& files) {
                files.erase("shared/Phone.Dat");
                files["shared/PHONE.DAT"] = File(Removed, 0660);
            }},
        FolderCase{
            "NewNameTakenDuringTheDelete",
            [] {
                Folder("shared");
                Put("shared/Phone.Dat", OldList, 0600);
                // The command renames this to PHONE.DAT just before the program's own rename to
                // that name. Five records tell it from the rewritten list.
                Put("shared/synced.dat", NumberedRecords(5), 0600);
            },
            "",
            // A sync client's PHONE.DAT arrives while the copy is written.
            {{{},
              "shared",
              "delete",
              2,
              "error: PHONE.DAT: was made by another program while the list was "
              "rewritten, so the list is left as it was\n",
              {"GIFTKEEPER_RUN_AT=rename PHONE.TMP", "GIFTKEEPER_RUN=mv synced.dat PHONE.DAT"}}},
            [](Snapshot& files) {
                // The arrival is expected under the new name and the old list as it was. PHONE.TMP
                // is not added, so the unfinished Delete must also clear away its working copy.
                files["shared/PHONE.DAT"] = files["shared/synced.dat"];
                files.erase("shared/synced.dat");
            }},
        FolderCase{"FoldersThatCannotBeListedByTheirUsers",
                   [] {
                       // Alice may add names and enter but not list the folder, so the program
                       // works without seeing the names in it.
                       Folder("drop", 0300, Alice, Alice);
                       // A drop folder: the family may put files in, only Alice may list it.
                       Folder("dropbox", 02730, Alice, Family);
                   },
                   "",
                   // A new list, then a Delete of its second record.
                   {{Alice, "drop", "exit", 0, ""},
                    {Alice, "drop", "delete", 0, ""},
                    {Bob, "dropbox", "exit", 0, ""},
                    {Bob, "dropbox", "delete", 0, ""}},
                   [](Snapshot& files) {
                       // Exit on an empty list saves the typed name as record 2, which leaves a
                       // blank record 1 of 804 zero bytes before it. The Delete removes record 2
                       // again, and the blank one is left. In the dropbox, the setgid bit gives
                       // Bob's file the group Family.
                       files["drop/PHONE.DAT"] = File(std::string(804, '\0'), 0600, Alice, Alice);
                       files["dropbox/PHONE.DAT"] = File(std::string(804, '\0'), 0600, Bob, Family);
                   }},
        FolderCase{"AnotherUsersListSpelledAsANewOneInAStickyFolder",
                   [] {
                       Folder("tmp", 01777);
                       // Empty and open to all, so Alice's program could use it as its list. Her
                       // people would then be in a file that Bob owns; instead a list of her own
                       // is expected in the other spelling, and his stays empty.
                       Put("tmp/Phone.Dat", "", 0666, Bob, Bob);
                       Put("tmp/people.csv", "Name\r\nAnn\r\n", 0644, Alice, Alice);
                   },
                   "",
                   // A dry run names the list as it would be made: beside his, in the other
                   // spelling; the import then makes it so.
                   {{Alice, "tmp", "dry-import people.csv", 0, "would add 1 to PHONE.DAT\n"},
                    {Alice, "tmp", "import people.csv", 0, ""}},
                   [](Snapshot& files) {
                       // The expected bytes come from the record type itself: one person with
                       // nothing but a name, so the list is a single record without a blank one
                       // before it.
                       PersonRecord ann;
                       ann.LeftSet(Field::Name, u"Ann");
                       const PersonRecord::StoredForm stored = ann.ToStored();
                       files["tmp/PHONE.DAT"] =
                           File(std::string(stored.begin(), stored.end()), 0600, Alice, Alice);
                   }},
        FolderCase{"OnlyAnotherUsersListInAStickyFolder",
                   [] {
                       Folder("tmp", 01777);
                       Put("tmp/PHONE.DAT", "", 0666, Bob, Bob);
                   },
                   "",
                   // Alice's own list is made beside it, and a Delete leaves his alone.
                   {{Alice, "tmp", "exit", 0, ""}, {Alice, "tmp", "delete", 0, ""}},
                   [](Snapshot& files) {
                       // Exit leaves a blank record and Edited, and the Delete removes the second.
                       // The list stays Phone.Dat, since the spelling a Delete otherwise moves to
                       // is Bob's.
                       files["tmp/Phone.Dat"] = File(std::string(804, '\0'), 0600, Alice, Alice);
                   }},
        FolderCase{"AnotherUsersDanglingLinkInAStickyFolder",
                   [] {
                       Folder("tmp", 01777);
                       // The link leads nowhere, yet its name is taken. Creating a list through it
                       // would make gone.dat, a place of Bob's choosing; the snapshot expects no
                       // such file.
                       PlantedBy(Bob, "gone.dat", "tmp/phone.dat");
                   },
                   "",
                   {{Alice, "tmp", "exit", 0, ""}},
                   [](Snapshot& files) {
                       files["tmp/Phone.Dat"] = File(SavedIntoNewList, 0600, Alice, Alice);
                   }},
        FolderCase{"EverySpellingTakenByOthersInAStickyFolder",
                   [] {
                       Folder("tmp", 01777);
                       Put("tmp/PHONE.DAT", "", 0644, Bob, Bob);
                       // With both spellings gone there is no name left for a list of Alice's own.
                       // She is told so with both names, and nothing is created.
                       Put("tmp/Phone.Dat", "", 0644, Bob, Bob);
                   },
                   "",
                   {{Alice, "tmp", "start", 2,
                     "error: PHONE.DAT, Phone.Dat: belong to other users, in a folder that others "
                     "may write to, so no list of your own can be made beside them\n"}},
                   [](Snapshot&) {}},
        FolderCase{"AnotherUsersCopySpellingInAStickyFolder",
                   [] {
                       AlicesListInASharedTmp();
                       // Bob's copy differs from PHONE.TMP in its spelling, so it does not stop
                       // the Delete as one of exactly that name does. It must be left alone, and
                       // Alice's list is rewritten beside it.
                       Put("tmp/phone.tmp", NumberedRecords(1), 0666, Bob, Bob);
                   },
                   "",
                   {{Alice, "tmp", "delete", 0, ""}},
                   [](Snapshot& files) {
                       files["tmp/PHONE.DAT"] = File(Removed, 0600, Alice, Alice);
                       files.erase("tmp/Phone.Dat");
                   }},
        FolderCase{"OwnLeftoverCopyWithABackupsName",
                   [] {
                       AlicesHome();
                       Put("home/Phone.Dat", OldList, 0600, Alice, Alice);
                       Put("home/backup.dat", NumberedRecords(4), 0600, Alice, Alice);
                       // The leftover copy and the backup are one file with two names. Emptying
                       // the leftover to use it again would empty the backup too, so the old name
                       // has to be removed and a new file made.
                       ASSERT_EQ(link("home/backup.dat", "home/PHONE.TMP"), 0);
                   },
                   "",
                   {{Alice, "home", "delete", 0, ""}},
                   [](Snapshot& files) {
                       // The leftover name is gone at the end, while backup.dat is not mentioned
                       // and so must be whole, with its four records.
                       files.erase("home/PHONE.TMP");
                       files.erase("home/Phone.Dat");
                       files["home/PHONE.DAT"] = File(Removed, 0600, Alice, Alice);
                   }},
        FolderCase{"ListOfAGroupGivenUp",
                   [] {
                       AlicesHome();
                       // The file has a group that Alice is no longer in, and without root she
                       // cannot give the rewritten list to it. The Delete must not fail for that.
                       Put("home/Phone.Dat", OldList, 0600, Alice, FormerGroup);
                   },
                   "",
                   {{Alice, "home", "delete", 0, ""}},
                   [](Snapshot& files) {
                       files.erase("home/Phone.Dat");
                       // The group becomes her own. The mode is 0600 as before, so the change of
                       // group opens the list to nobody.
                       files["home/PHONE.DAT"] = File(Removed, 0600, Alice, Alice);
                   }},
        FolderCase{"LinkedListWithoutProc",
                   [] {
                       Folder("synced");
                       Put("synced/gifts.dat", OldList, 0640);
                       Folder("work");
                       // The same setup as SymlinkedListDeleted and the same result expected, but
                       // a program that asks /proc/self/fd where an open file lies gets no answer
                       // here. The steps on open files other than folders are traced as "?" in
                       // this run.
                       ASSERT_EQ(symlink("../synced/gifts.dat", "work/Phone.Dat"), 0);
                   },
                   "",
                   {{{}, "work", "delete", 0, "", {}, 022, WithoutProc}},
                   [](Snapshot& files) { files["synced/gifts.dat"].Bytes = Removed; }}),
    [](const auto& info) { return info.param.Name; });

class StartUpStepsTest : public ScratchFolderFixture {};

// The driver prints one step a line, so without traced reads the line at index i is step i + 1;
// the tests below use this to choose the step that fails.
std::vector<std::string> Lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(StartUpStepsTest, ACreatedListIsSyncedIntoItsFolder) {
    // A first run without faults shows which steps there are. Their order is the same for the same
    // files, so its numbers hold for the second run.
    const ChildResult clean = RunChild(STEP_DRIVER, {"start"}, {});
    ASSERT_EQ(clean.ExitStatus, 0) << clean.Output;
    const std::vector<std::string> steps = Lines(clean.Output);
    const auto created = std::find(steps.begin(), steps.end(), "open Phone.Dat");
    ASSERT_NE(created, steps.end()) << clean.Output;
    // Searched from the creation on, since a sync of the folder before it would not make the new
    // name last.
    const auto synced = std::find(created, steps.end(), "fsync .");
    ASSERT_NE(synced, steps.end()) << "the folder is synced after the list is created";

    // A failing sync is reported, naming the folder; the new list stays.
    ASSERT_EQ(unlink("Phone.Dat"), 0);
    // Steps count from 1 and the index from 0, so a sync found at index 4 is step 5.
    const long step = synced - steps.begin() + 1;
    const ChildResult failed =
        RunChild(STEP_DRIVER, {"start"}, driven::FaultAt(static_cast<std::size_t>(step), "EIO"));
    EXPECT_EQ(failed.ExitStatus, 2);
    EXPECT_EQ(failed.Output, "error: " + path_ + ": Input/output error\n");
    // The list was made before the sync failed and is still there, empty.
    EXPECT_EQ(ReadBytes("Phone.Dat"), "");
}

// Its owner may write and enter the folder but not list it, so it cannot be opened to be synced:
// its file system is, and a failure of that is reported too.
TEST_F(StartUpStepsTest, AFolderThatCannotBeListedIsSyncedThroughItsFileSystem) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the folder to another user";
    }
    // Alice has to pass through the scratch folder to reach her own.
    ASSERT_EQ(chmod(path_.c_str(), 0755), 0);
    Folder("drop", 0300, Alice, Alice);
    ASSERT_EQ(chdir("drop"), 0);
    const auto startAsAlice = [](const std::vector<std::string>& environment) {
        return RunChild("/usr/bin/setpriv",
                        {"--reuid=" + std::to_string(Alice), "--regid=" + std::to_string(Alice),
                         "--clear-groups", STEP_DRIVER, "start"},
                        environment);
    };
    const ChildResult clean = startAsAlice({});
    ASSERT_EQ(clean.ExitStatus, 0) << clean.Output;
    const std::vector<std::string> steps = Lines(clean.Output);
    // syncfs takes any descriptor in the file system. The folder cannot be opened, so the list's
    // own is used, and the trace names that file.
    const auto synced = std::find(steps.begin(), steps.end(), "syncfs Phone.Dat");
    ASSERT_NE(synced, steps.end()) << clean.Output;

    ASSERT_EQ(unlink("Phone.Dat"), 0);
    const ChildResult failed =
        startAsAlice(driven::FaultAt(static_cast<std::size_t>(synced - steps.begin() + 1), "EIO"));
    EXPECT_EQ(failed.ExitStatus, 2);
    EXPECT_EQ(failed.Output, "error: " + path_ + "/drop: Input/output error\n");
    EXPECT_EQ(ReadBytes("Phone.Dat"), "");
    // The list was read by its relative name, so the test goes back only now.
    ASSERT_EQ(chdir(path_.c_str()), 0);
}

class RenameFallbackTest : public ScratchFolderFixture {};

// Where the file system has no rename that refuses to replace (NFS, CIFS, FUSE), a Delete gives
// the copy its new name as a second name and then removes the first: that cannot replace a
// PHONE.DAT that another program made meanwhile either.
TEST_F(RenameFallbackTest, WithoutARenameThatRefusesTheNewNameIsLinked) {
    WriteBytes("Phone.Dat", OldList);
    const ChildResult clean = RunChild(STEP_DRIVER, {"delete"}, {});
    ASSERT_EQ(clean.ExitStatus, 0) << clean.Output;
    const std::vector<std::string> steps = Lines(clean.Output);
    const auto rename = std::find(steps.begin(), steps.end(), "rename PHONE.TMP");
    ASSERT_NE(rename, steps.end()) << clean.Output;
    // The planned error is what a file system answers when it does not know the flag of a rename.
    // The number of the step comes from the clean run above, so both runs must start from the same
    // files.
    const std::vector<std::string> noSuchRename =
        driven::FaultAt(static_cast<std::size_t>(rename - steps.begin() + 1), "EINVAL");

    // Back to the start: without this the next run would find two spellings of the list.
    ASSERT_EQ(unlink("PHONE.DAT"), 0);
    WriteBytes("Phone.Dat", OldList);
    const ChildResult linked = RunChild(STEP_DRIVER, {"delete"}, noSuchRename);
    EXPECT_EQ(linked.ExitStatus, 0) << linked.Output;
    EXPECT_EQ(ReadBytes("PHONE.DAT"), Removed);
    // Neither the old list nor the working copy is left, so the first name of the linked copy was
    // removed too.
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"PHONE.DAT"});

    ASSERT_EQ(unlink("PHONE.DAT"), 0);
    WriteBytes("Phone.Dat", OldList);
    std::vector<std::string> taken = noSuchRename;
    // The command and the fault fall on the same step, where the command goes first: when the
    // rename fails with EINVAL, PHONE.DAT has just been made, and the link that follows must
    // refuse it.
    taken.push_back("GIFTKEEPER_RUN_AT=rename PHONE.TMP");
    taken.push_back("GIFTKEEPER_RUN=echo theirs > PHONE.DAT");
    const ChildResult refused = RunChild(STEP_DRIVER, {"delete"}, taken);
    EXPECT_EQ(refused.ExitStatus, 2);
    EXPECT_TRUE(refused.Output.starts_with("error: PHONE.DAT: was made by another program"))
        << refused.Output;
    EXPECT_EQ(ReadBytes("Phone.Dat"), OldList);
    EXPECT_EQ(ReadBytes("PHONE.DAT"), "theirs\n");
    // The refused copy is cleared away, and the old list stays beside the other program's file.
    EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"PHONE.DAT", "Phone.Dat"}));
}

// A sparse list of `records` records, by default the most a list can number, `people` at the
// given record numbers and nothing but holes between them.
void PutSparseList(const std::vector<std::pair<std::int64_t, std::string>>& people,
                   std::int64_t records = 2147483647) {
    const int list = open("Phone.Dat", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(list, 0);
    // Growing a file this way writes nothing, so what is not filled below stays a hole that reads
    // as zeros. With the default number of records the length is about 1.7 TB.
    ASSERT_EQ(ftruncate(list, records * 804), 0) << "the file system must allow sparse files";
    for (const auto& [number, name] : people) {
        const std::string record = NamedRecord(name);
        // Records count from 1 and have 804 bytes each, so record 2 starts at byte 804. The
        // numbers are 64 bits wide, as the offset of the last record does not fit into 32.
        ASSERT_EQ(pwrite(list, record.data(), 804, (number - 1) * 804), 804);
    }
    ASSERT_EQ(close(list), 0);
}

class SparseDeleteTest : public ScratchFolderFixture {};

TEST_F(SparseDeleteTest, CopiesOnlyTheDataAndKeepsTheHoles) {
    constexpr std::int64_t Records = 2147483647;
    PutSparseList({{1, "Person 1"}, {2, "Person 2"}, {Records, "Person 3"}});
    // Deletes the first record, so that everything behind it moves by 804 bytes, which is the case
    // with the most to copy.
    const ChildResult run = RunChild(STEP_DRIVER, {"delete", "1"}, {});
    ASSERT_EQ(run.ExitStatus, 0) << run.Output;
    const std::vector<std::string> steps = Lines(run.Output);
    // Copying the holes too would take some 1.7 million writes of 1 MiB.
    EXPECT_LT(std::count_if(steps.begin(), steps.end(),
                            [](const std::string& step) {
                                // Counts both ways to write the copy, since which of them is used
                                // can depend on the file system.
                                return step.starts_with("pwrite") ||
                                       step.starts_with("copy_file_range");
                            }),
              10)
        << run.Output;

    const int list = open("PHONE.DAT", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(list, 0);
    struct stat status;
    ASSERT_EQ(fstat(list, &status), 0);
    EXPECT_EQ(status.st_size, (Records - 1) * 804);
    // Blocks are counted in units of 512 bytes, so this allows less than 512 KiB on the disk for a
    // file of 1.7 TB.
    EXPECT_LT(status.st_blocks, 1024) << "still sparse";
    for (const auto& [number, name] :
         {std::pair{std::int64_t{1}, "Person 2"}, std::pair{Records - 1, "Person 3"}}) {
        // Filled with another byte than the zeros of a hole, so a read that gave nothing could not
        // pass for a blank record.
        std::string record(804, '?');
        EXPECT_EQ(pread(list, record.data(), 804, (number - 1) * 804), 804);
        EXPECT_EQ(record, NamedRecord(name)) << "record " << number;
    }
    std::string hole(804, '?');
    EXPECT_EQ(pread(list, hole.data(), 804, 1000 * 804), 804);
    EXPECT_EQ(hole, std::string(804, '\0')) << "a hole reads as before";
    close(list);
}

class SparseExportTest : public ScratchFolderFixture {};

// Long enough that writing its holes out would show, short enough that the old way ended.
TEST_F(SparseExportTest, WritesThePeopleOnlyAndReadsOnlyTheData) {
    constexpr std::int64_t Records = 200000;
    // One person at each end and one in the middle, so a search for data that stopped at the first
    // hole would lose two of them. The whole list is 160.8 MB long.
    PutSparseList({{1, "Person 1"}, {Records / 2, "Person 2"}, {Records, "Person 3"}}, Records);
    const ChildResult run =
        RunChild(STEP_DRIVER, {"export", "csv", "people.csv"}, {"GIFTKEEPER_TRACE_READS=1"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Output;

    std::vector<PersonRecord> people;
    for (const char* name : {"Person 1", "Person 2", "Person 3"}) {
        const std::string stored = NamedRecord(name);
        people.push_back(PersonRecord::FromStored(
            std::span(reinterpret_cast<const unsigned char*>(stored.data()), stored.size())));
    }
    // The expected text is made from the three people alone, so the blank records between them
    // must give no rows.
    EXPECT_EQ(ReadBytes("people.csv"), ExportPeople(ExportFormat::Csv, people));

    std::int64_t listBytesRead = 0, writes = 0;
    for (const std::string& line : Lines(run.Output)) {
        std::istringstream fields(line);
        std::string call, name;
        std::int64_t offset = 0, size = 0;
        fields >> call >> name >> offset >> size;
        // A read is traced with four fields, a step with two. For a step the extraction of the
        // numbers fails and both stay 0, so it adds nothing.
        listBytesRead += call == "pread" && name == "Phone.Dat" ? size : 0;
        writes += call == "write" || call == "pwrite" ? 1 : 0;
    }
    EXPECT_LT(listBytesRead, 1 << 20) << "of a list of " << Records * 804 << " bytes";
    EXPECT_EQ(writes, 1) << "the three rows in one write:\n" << run.Output;
}

// Every step of an export on its output, failed in turn: reported naming the file and the
// reason, never as success, and the list as it was. The output is written under a new name
// beside people.csv and renamed into place; a step after the rename reports that the export is
// in place.
TEST_F(SparseExportTest, AFailingStepOfTheOutputIsReportedNamingTheFile) {
    WriteBytes("Phone.Dat", NamedRecord("Person 1"));
    const ChildResult clean = RunChild(STEP_DRIVER, {"export", "csv", "people.csv"}, {});
    ASSERT_EQ(clean.ExitStatus, 0) << clean.Output;
    const std::vector<std::string> steps = Lines(clean.Output);
    // The output has two names in the trace: its own, and before the rename a temporary one that
    // begins with ".people.csv.". Both are matched with the space in front, so that other files do
    // not count.
    const auto onTheOutput = [](const std::string& step) {
        return step.ends_with(" people.csv") || step.find(" .people.csv.") != std::string::npos;
    };
    // Makes sure that the temporary file is really written under the name the filter looks for;
    // otherwise the loop below could pass over the writes without a word.
    ASSERT_NE(std::find_if(
                  steps.begin(), steps.end(),
                  [](const std::string& step) { return step.starts_with("pwrite .people.csv."); }),
              steps.end())
        << clean.Output;
    const auto rename = std::find_if(steps.begin(), steps.end(), [](const std::string& step) {
        return step.starts_with("rename .people.csv.");
    });
    ASSERT_NE(rename, steps.end()) << clean.Output;
    const std::size_t renameStep = static_cast<std::size_t>(rename - steps.begin()) + 1;
    const std::string exported = ReadBytes("people.csv");
    // Runs the export once for each step on the output, each time with that one step failing.
    for (std::size_t step = 1; step <= steps.size(); ++step) {
        if (!onTheOutput(steps[step - 1])) {
            continue;  // the list's, read only, or the folder's
        }
        SCOPED_TRACE(steps[step - 1]);
        // The failing run must start without an output, as the clean one did, so that its steps
        // have the same numbers.
        ASSERT_EQ(unlink("people.csv"), 0);
        const ChildResult failed =
            RunChild(STEP_DRIVER, {"export", "csv", "people.csv"}, driven::FaultAt(step, "ENOSPC"));
        EXPECT_EQ(failed.ExitStatus, 2) << failed.Output;
        // The rename itself belongs to the other branch: when it fails, the export is not in
        // place. After it the new file is complete, so the error speaks of lasting and not of a
        // lost export.
        if (step > renameStep) {
            EXPECT_EQ(failed.Output,
                      "error: people.csv: the export is in place, but may not last through a "
                      "power cut: No space left on device\n");
            EXPECT_EQ(ReadBytes("people.csv"), exported);
        } else {
            EXPECT_EQ(failed.Output, "error: people.csv: No space left on device\n");
            // With the list alone left, the temporary file has been removed and no part of an
            // output remains.
            EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"Phone.Dat"});
            // Put back so that the unlink at the top of the next round finds a file.
            WriteBytes("people.csv", exported);
        }
        EXPECT_EQ(ReadBytes("Phone.Dat"), NamedRecord("Person 1"));
    }
}

class SparseSearchTest : public ScratchFolderFixture {};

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
    // SEEK_DATA gives the start of the next data and SEEK_HOLE its end. When no data follows,
    // lseek fails with -1 and the loop ends.
    for (off_t data = lseek(reader, 0, SEEK_DATA); data >= 0;
         data = lseek(reader, lseek(reader, data, SEEK_HOLE), SEEK_DATA)) {
        const off_t hole = lseek(reader, data, SEEK_HOLE);
        // Rounded down and up to multiples of 804, since the program reads whole records and may
        // touch the edge of a hole. Data from 0 to 4096 becomes 0 to 4824, the end of the sixth
        // record.
        extents.emplace_back(data / 804 * 804, (hole + 803) / 804 * 804);
        // The end of the file counts as a hole, so data that reaches it is the last.
        if (hole >= Records * 804) {
            break;
        }
    }
    close(reader);
    // With more extents, or one for the whole file, the file system would not have kept the holes,
    // and the check on the reads would prove nothing.
    ASSERT_EQ(extents.size(), 2u) << "one extent at each end";

    // Start-up shows record 2 and types its name, and Search looks for Person 3, which is the very
    // last record: the search has to cross the whole hole to find it.
    const ChildResult run = RunChild(STEP_DRIVER, {"search"}, {"GIFTKEEPER_TRACE_READS=1"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Output;
    std::int64_t bytesRead = 0;
    bool readTheLast = false;
    for (const std::string& line : Lines(run.Output)) {
        std::istringstream fields(line);
        std::string call, name;
        std::int64_t offset = 0, size = 0;
        fields >> call >> name >> offset >> size;
        if (call != "pread") {
            continue;
        }
        SCOPED_TRACE(line);
        // A read must lie inside one extent, so one that spans both of them, with the hole
        // between, fails too.
        EXPECT_TRUE(std::any_of(extents.begin(), extents.end(), [&](const auto& extent) {
            return offset >= extent.first && offset + size <= extent.second;
        })) << "a read outside the data";
        bytesRead += size;
        // Guards against a search that read little because it never got to the end.
        readTheLast = readTheLast || offset + size == Records * 804;
    }
    EXPECT_TRUE(readTheLast);
    EXPECT_LT(bytesRead, 1 << 20) << "of a list of 1.7 TB";
    // The search found Person 3 and moved there, after saving record 2.
    struct stat status;
    ASSERT_EQ(stat("Phone.Dat", &status), 0);
    // Saving record 2 must not change the length of the list, and it falls into the first extent,
    // so hardly any blocks are added.
    EXPECT_EQ(status.st_size, Records * 804);
    EXPECT_LT(status.st_blocks, 1024) << "still sparse";
}

}  // namespace
}  // namespace giftkeeper
