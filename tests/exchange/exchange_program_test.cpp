// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's --export and --import, run as a user runs them: a list written out and
// read into an empty folder comes back byte for byte; an export reads and never writes, also
// while a window has the list open; an import that cannot be read, or whose list is open in a
// window, changes nothing; and a dry run writes nothing.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/exchange_command.h"
#include "every_kind_of_person.h"
#include "support/records.h"
#include "support/scratch_folder_fixture.h"

extern char** environ;

namespace giftkeeper {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

struct ProgramRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs the program in the working directory with `arguments`, standard input from `input` (a
// file) or nothing; its outputs are caught in a folder of their own, outside the one it runs in,
// or with `outputClosed` it runs with no standard output at all.
ProgramRun Giftkeeper(const std::vector<std::string>& arguments,
                      const std::string& input = "/dev/null", bool outputClosed = false) {
    std::string folder = (fs::temp_directory_path() / "giftkeeper-run-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        ADD_FAILURE() << "no folder for the outputs";
        return {};
    }
    const std::string out = folder + "/out", err = folder + "/err";
    std::vector<std::string> strings = {GIFTKEEPER_PROGRAM};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& each : strings) {
        argv.push_back(each.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    if (outputClosed) {
        posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child;
    ProgramRun run;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = outputClosed ? "" : ReadBytes(out);
    run.Err = ReadBytes(err);
    fs::remove_all(folder);
    return run;
}

std::string ListOf(const std::vector<PersonRecord>& people) {
    std::string bytes;
    for (const PersonRecord& person : people) {
        const PersonRecord::StoredForm stored = person.ToStored();
        bytes.append(stored.begin(), stored.end());
    }
    return bytes;
}

class ExchangeProgramTest : public ScratchFolderFixture {
  protected:
    // The list's folder is one inside the scratch folder, so that the files a test puts beside
    // it ("../in.csv") are the test's own, never in the shared temporary folder.
    void SetUp() override {
        ScratchFolderFixture::SetUp();
        ASSERT_TRUE(fs::create_directory("list"));
        ASSERT_EQ(chdir("list"), 0);
    }

    // What an export or an import may not touch: the folder's names and the list's bytes and
    // time of change.
    struct Folder {
        std::vector<std::string> Names;
        std::string List;
        timespec Changed{};
    };
    static Folder Seen() {
        Folder seen{DirectoryNames(), Exists("Phone.Dat") ? ReadBytes("Phone.Dat") : "", {}};
        struct stat status;
        if (stat("Phone.Dat", &status) == 0) {
            seen.Changed = status.st_mtim;
        }
        return seen;
    }
    static void ExpectUntouched(const Folder& before) {
        const Folder after = Seen();
        EXPECT_EQ(after.Names, before.Names);
        EXPECT_EQ(after.List, before.List);
        EXPECT_EQ(after.Changed.tv_sec, before.Changed.tv_sec);
        EXPECT_EQ(after.Changed.tv_nsec, before.Changed.tv_nsec);
    }
};

class RoundTripProgramTest : public ExchangeProgramTest,
                             public ::testing::WithParamInterface<std::string> {};

TEST_P(RoundTripProgramTest, ExportedAndImportedIntoAnEmptyFolderGivesTheSameBytes) {
    const std::string list = ListOf(EveryKindOfPerson());
    const std::string file = path_ + "/people." + GetParam();
    fs::create_directories("from");
    fs::create_directories("to");
    ASSERT_EQ(chdir("from"), 0);
    WriteBytes("Phone.Dat", list);
    const ProgramRun toFile = Giftkeeper({"--export=" + GetParam(), "--output=" + file});
    EXPECT_EQ(toFile.Status, 0) << toFile.Err;
    EXPECT_EQ(toFile.Out + toFile.Err, "");
    const ProgramRun toOutput = Giftkeeper({"--export", GetParam()});
    EXPECT_EQ(toOutput.Out, ReadBytes(file)) << "standard output gets the same";
    ASSERT_EQ(chdir("../to"), 0);
    const ProgramRun imported = Giftkeeper({"--import=" + file});
    EXPECT_EQ(imported.Status, 0) << imported.Err;
    EXPECT_EQ(imported.Err, "") << "nothing had to change";
    EXPECT_EQ(imported.Out, "Added 3 people to Phone.Dat as records 1 to 3.\n");
    EXPECT_EQ(ReadBytes("Phone.Dat"), list);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripProgramTest, ::testing::Values("csv", "vcard"));

TEST_F(ExchangeProgramTest, ExportWithoutAListSaysSoAndCreatesNothing) {
    for (const std::string format : {"csv", "vcard", "html"}) {
        const ProgramRun run = Giftkeeper({"--export=" + format});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "giftkeeper: No gift list in this folder\n");
        EXPECT_TRUE(DirectoryNames().empty());
    }
}

TEST_F(ExchangeProgramTest, ExportReadsAListOpenInAWindowAndWritesNothingBesideIt) {
    WriteBytes("Phone.Dat", NumberedRecords(2) + std::string(804, ' ') + NamedRecord("Last"));
    const std::optional<ListFile> window = ListFile::OpenLocked();
    ASSERT_TRUE(window) << "the list open as a window holds it";
    const Folder before = Seen();
    const ProgramRun run = Giftkeeper({"--export=csv"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "Name,Age,Relation,Home Phone,Work Phone,E-Mail,Comments,Shirt,"
              "Pants Waist,Pants Length,Shoes,Hat,Ring,Coat\r\n"
              "Person 1,,,,,,,,,,,,,\r\nPerson 2,,,,,,,,,,,,,\r\nLast,,,,,,,,,,,,,\r\n");
    ExpectUntouched(before);
}

TEST_F(ExchangeProgramTest, ExportNeverWritesOverTheList) {
    WriteBytes("Phone.Dat", NumberedRecords(2));
    fs::create_symlink("Phone.Dat", "link.csv");
    const Folder before = Seen();
    for (const std::string output : {"Phone.Dat", "link.csv", "./Phone.Dat"}) {
        const ProgramRun run = Giftkeeper({"--export=csv", "--output=" + output});
        EXPECT_EQ(run.Status, 1) << output;
        EXPECT_THAT(run.Err, HasSubstr("is the gift list itself")) << output;
        ExpectUntouched(before);
    }
}

// Only a regular file, written beside and renamed into place, is an export's: a pipe would
// hold the export up until someone reads it, and a folder or a device is no file to replace.
TEST_F(ExchangeProgramTest, ExportWritesNoPipeFolderOrDevice) {
    WriteBytes("Phone.Dat", NumberedRecords(2));
    ASSERT_EQ(mkfifo("pipe.csv", 0600), 0);
    fs::create_directories("folder.csv");
    fs::create_symlink("/dev/null", "null.csv");
    const Folder before = Seen();
    for (const auto& [output, reason] :
         {std::pair{"pipe.csv", "not a regular file, so an export does not write to it"},
          {"folder.csv", "Is a directory"},
          {"null.csv", "not a regular file"}}) {
        const ProgramRun run = Giftkeeper({"--export=csv", std::string("--output=") + output});
        EXPECT_EQ(run.Status, 1) << output;
        EXPECT_EQ(run.Err, std::string("giftkeeper: ") + output + ": " + reason + "\n");
        ExpectUntouched(before);
    }
}

TEST_F(ExchangeProgramTest, ImportIntoAListOpenInAWindowWritesNothing) {
    WriteBytes("Phone.Dat", NumberedRecords(2));
    WriteBytes("../in.csv", "Name\r\nAnn\r\n");
    const std::optional<ListFile> window = ListFile::OpenLocked();
    ASSERT_TRUE(window);
    const Folder before = Seen();
    const ProgramRun run = Giftkeeper({"--import=../in.csv"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              "giftkeeper: The gift list in this folder is already open in another Giftkeeper "
              "window.\n");
    ExpectUntouched(before);
}

std::string RandomBytes() {
    std::mt19937 generator(1225);
    std::string bytes(2000, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator());
    }
    return bytes;
}

TEST_F(ExchangeProgramTest, InputThatCannotBeReadIsAnErrorNamingTheLineAndChangesNothing) {
    const struct {
        std::string Bytes;
        std::string Where;
    } cases[] = {
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:Bo\r\n",
         "in:5: the card that begins here has no END:VCARD"},
        {"Name,Age\r\nAnn,3\r\n\"Bob,4\r\nCy,5\r\n",
         "in:3: a quoted cell that begins here is never closed"},
        {RandomBytes(), "in:1: this line is not UTF-8 text"},
        {"", "in:1: the file is empty"},
    };
    for (const bool withList : {true, false}) {
        for (const auto& bad : cases) {
            SCOPED_TRACE(bad.Where);
            WriteBytes("../in", bad.Bytes);
            if (withList) {
                WriteBytes("Phone.Dat", NumberedRecords(2));
            }
            const Folder before = Seen();
            const ProgramRun run = Giftkeeper({"--import", "../in"});
            EXPECT_EQ(run.Status, 1);
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Err, "giftkeeper: ../" + bad.Where + "; nothing was imported\n");
            ExpectUntouched(before);
        }
    }
}

TEST_F(ExchangeProgramTest, ImportAppendsAfterARecordCutShortAndNotesWhatItChanged) {
    // The last record is cut short by the end of the file; it is completed, as it reads.
    WriteBytes("Phone.Dat", NumberedRecords(2) + "Partial");
    WriteBytes("../in.vcf",
               "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:\xCE\xA9lga\r\nGENDER:F\r\nEND:VCARD\r\n"
               "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo\r\nEND:VCARD\r\n");
    const ProgramRun run = Giftkeeper({"--import=-"}, "../in.vcf");
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Added 2 people to Phone.Dat as records 4 to 5.\n");
    EXPECT_EQ(run.Err,
              "giftkeeper: standard input:3: card 1, Name stored as \"?lga\"\n"
              "giftkeeper: standard input:1: card 1, 1 property left out: GENDER\n");
    EXPECT_EQ(ReadBytes("Phone.Dat"), NumberedRecords(2) + NamedRecord("Partial") +
                                          NamedRecord("?lga") + NamedRecord("Bo"));
}

TEST_F(ExchangeProgramTest, DryRunSaysWhatItWouldAddAndWritesNothing) {
    WriteBytes("../in.csv", "Name\r\nAnn\r\nBo\r\n");
    for (const bool withList : {false, true}) {
        if (withList) {
            WriteBytes("Phone.Dat", NumberedRecords(3));
        }
        const Folder before = Seen();
        const ProgramRun run = Giftkeeper({"--import=../in.csv", "--dry-run"});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out, withList ? "Would add 2 people to Phone.Dat as records 4 to 5:\n"
                                      "       4  Ann\n       5  Bo\n"
                                    : "Would add 2 people to Phone.Dat as records 1 to 2:\n"
                                      "       1  Ann\n       2  Bo\n");
        ExpectUntouched(before);
    }
}

// The import is done, but nobody was told: a failure, as --help that cannot be shown is, with
// what did happen said on standard error.
TEST_F(ExchangeProgramTest, ImportWithoutStandardOutputEndsInFailureSayingWhatItDid) {
    WriteBytes("in.csv", "Name\r\nAnn\r\n");
    for (const bool dryRun : {true, false}) {
        SCOPED_TRACE(dryRun ? "dry run" : "import");
        std::vector<std::string> arguments = {"--import=in.csv"};
        if (dryRun) {
            arguments.push_back("--dry-run");
        }
        const ProgramRun run = Giftkeeper(arguments, "/dev/null", true);
        EXPECT_EQ(run.Status, 1);
        EXPECT_THAT(run.Err, StartsWith("giftkeeper: standard output: Bad file descriptor"));
        EXPECT_THAT(run.Err, HasSubstr(dryRun ? "nothing was added" : "1 person was added"));
        if (dryRun) {
            EXPECT_FALSE(Exists("Phone.Dat"));
        } else {
            EXPECT_EQ(ReadBytes("Phone.Dat"), NamedRecord("Ann"));
        }
    }
}

}  // namespace
}  // namespace giftkeeper
