// SPDX-License-Identifier: GPL-3.0-or-later
// The list file: counting, reading and writing records, names in any letter case, and the
// rewrite that removes a record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "list/list_file.h"
#include "support/records.h"
#include "support/scratch_folder_fixture.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Length is the size of a list file in bytes, and Count the number of records it should be taken
// to hold at 804 bytes a record.
struct CountCase {
    std::int64_t Length;
    std::int64_t Count;
};

class RecordCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(RecordCountTest, RoundsHalvesToEvenAndNeverGivesZero) {
    EXPECT_EQ(RoundedRecordCount(GetParam().Length, 804), GetParam().Count);
}

// A half goes to the even neighbour: 1206 bytes is 1.5 records and gives 2, 2010 is 2.5 and also
// gives 2, 2814 is 3.5 and gives 4. One byte past a half rounds up, so 2011 gives 3. 402 bytes
// would round to 0, but the floor of 1 holds, as it does for an empty file. The last case gives
// 2^31, one more than a signed 32-bit count can hold.
INSTANTIATE_TEST_SUITE_P(Lengths, RecordCountTest,
                         ::testing::Values(CountCase{0, 1}, CountCase{401, 1}, CountCase{402, 1},
                                           CountCase{403, 1}, CountCase{804, 1}, CountCase{1206, 2},
                                           CountCase{1300, 2}, CountCase{2010, 2},
                                           CountCase{2011, 3}, CountCase{2814, 4},
                                           CountCase{804LL << 31, 1LL << 31}));

class ListFileTest : public ScratchFolderFixture {};

TEST_F(ListFileTest, MissingListIsCreatedEmptyAsPhoneDat) {
    ListFile list = ListFile::OpenList();
    EXPECT_EQ(list.Name(), "Phone.Dat");
    EXPECT_THAT(DirectoryNames(), ElementsAre("Phone.Dat"));
    // An empty file still counts as one record, which reads as blank; the file stays at zero bytes
    // afterwards, so neither call pads it.
    EXPECT_EQ(list.CountRecords(), 1);
    EXPECT_EQ(list.ReadRecord(1), PersonRecord());
    EXPECT_EQ(ReadBytes("Phone.Dat"), "");
}

// The search reads the list in blocks of 1304 records, and asks where the data lies only at the
// end of what it last found: a dense list is read through, block after block.
TEST_F(ListFileTest, FindRecordFindsEachRecordOnEitherSideOfABlockBoundary) {
    // 3000 records make two full blocks, 1 to 1304 and 1305 to 2608, and a part block from 2609.
    // The wanted numbers are the first and last record of each.
    WriteBytes("Phone.Dat", NumberedRecords(3000));
    const ListFile list = ListFile::OpenList();
    for (const std::int32_t wanted : {1, 1304, 1305, 2608, 2609, 3000}) {
        const std::string stored = NamedRecord("Person " + std::to_string(wanted));
        EXPECT_EQ(list.FindRecord(3000,
                                  [&](const unsigned char* record) {
                                      // The whole stored record is compared, padding included, so
                                      // "Person 1" does not match the start of "Person 1304".
                                      return std::equal(stored.begin(), stored.end(), record);
                                  }),
                  wanted);
    }
}

// Present holds the files put in the folder, and Opened the one among them that OpenList should
// choose.
struct NamesCase {
    std::vector<std::string> Present;
    std::string Opened;
};

// TestWithParam brings its own testing::Test base, which would clash with the one from the folder
// fixture, so only the parameter interface is added here.
class ListNamesTest : public ScratchFolderFixture,
                      public ::testing::WithParamInterface<NamesCase> {};

TEST_P(ListNamesTest, ListIsFoundInAnyLetterCaseAndNothingIsDeleted) {
    for (const std::string& name : GetParam().Present) {
        // Each file holds one person named after the file itself, so the record read back shows
        // whose contents were opened, apart from what Name() says.
        WriteBytes(name, NamedRecord(name));
    }
    const ListFile list = ListFile::OpenList();
    EXPECT_EQ(list.Name(), GetParam().Opened);
    EXPECT_EQ(list.ReadRecord(1).DisplayText(Field::Name),
              Text(GetParam().Opened.begin(), GetParam().Opened.end()));
    std::vector<std::string> expected = GetParam().Present;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryNames(), expected);
}

// Where several spellings exist, PHONE.DAT wins over Phone.Dat, and Phone.Dat over phone.dat. The
// last case has a working copy beside a list: the list is opened and the copy stays. The cases
// with several spellings need a file system that tells letter case apart.
INSTANTIATE_TEST_SUITE_P(
    Spellings, ListNamesTest,
    ::testing::Values(NamesCase{{"Phone.Dat"}, "Phone.Dat"}, NamesCase{{"PHONE.DAT"}, "PHONE.DAT"},
                      NamesCase{{"phone.dat"}, "phone.dat"},
                      NamesCase{{"phone.dat", "PHONE.DAT", "Phone.Dat"}, "PHONE.DAT"},
                      NamesCase{{"phone.dat", "Phone.Dat"}, "Phone.Dat"},
                      NamesCase{{"Phone.Dat", "PHONE.TMP"}, "Phone.Dat"}));

TEST_F(ListFileTest, LoneWorkingCopyBecomesTheList) {
    for (const std::string copy : {"PHONE.TMP", "phone.tmp"}) {
        WriteBytes(copy, NumberedRecords(2));
        ListFile list = ListFile::OpenList();
        EXPECT_EQ(list.Name(), "Phone.Dat");
        EXPECT_THAT(DirectoryNames(), ElementsAre("Phone.Dat")) << copy;
        EXPECT_EQ(ReadBytes("Phone.Dat"), NumberedRecords(2));
        list.Close();
        // The next pass needs a folder without a list, or its copy would not be the only file
        // there.
        ASSERT_EQ(unlink("Phone.Dat"), 0);
    }
}

TEST_F(ListFileTest, RecordsPastTheEndReadBlankAndReadingChangesNothing) {
    // The file is 808 bytes long: record 2 starts at byte 804 and has only 4 bytes, while record 3
    // lies wholly past the end.
    const std::string bytes = NumberedRecords(1) + "Half";
    WriteBytes("Phone.Dat", bytes);
    const ListFile list = ListFile::OpenList();
    EXPECT_EQ(list.ReadRecord(1).DisplayText(Field::Name), u"Person 1");
    PersonRecord half;
    half.LeftSet(Field::Name, u"Half");
    EXPECT_EQ(list.ReadRecord(2), half) << "the missing bytes read as spaces";
    EXPECT_EQ(list.ReadRecord(3), PersonRecord());
    EXPECT_EQ(list.ReadRecord(1000000), PersonRecord());
    EXPECT_EQ(ReadBytes("Phone.Dat"), bytes);
}

TEST_F(ListFileTest, WriteReplacesOneRecordOrGrowsTheFile) {
    WriteBytes("Phone.Dat", NumberedRecords(2));
    ListFile list = ListFile::OpenList();
    PersonRecord record;
    record.LeftSet(Field::Name, u"Ann");
    list.WriteRecord(1, record);
    // Record 3 starts at byte 1608, exactly the old end, so this write grows the file to 2412
    // bytes; the one before it replaces bytes 0 to 803 and leaves the length alone.
    list.WriteRecord(3, record);
    EXPECT_EQ(ReadBytes("Phone.Dat"),
              NamedRecord("Ann") + NumberedRecords(2).substr(804) + NamedRecord("Ann"));
}

// Before and After are the file's bytes. Count is passed to RemoveRecord apart from the file's
// length, so a case can make the two disagree. Name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct RemovalCase {
    std::string Name;
    std::string Before;
    std::int32_t Removed;
    std::int32_t Count;
    std::string After;
};

class RemovalTest : public ScratchFolderFixture,
                    public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalTest, RewritesTheListWithoutTheRecord) {
    const RemovalCase& removal = GetParam();
    WriteBytes("Phone.Dat", removal.Before);
    ListFile list = ListFile::OpenList();
    list.RemoveRecord(removal.Removed, removal.Count);

    EXPECT_EQ(ReadBytes("PHONE.DAT"), removal.After);
    EXPECT_THAT(DirectoryNames(), ElementsAre("PHONE.DAT")) << "no copy or old name is left";
    EXPECT_EQ(list.Name(), "PHONE.DAT");
    // The length is asked of the same object, which must by now be using the rewritten file and
    // not the one it replaced.
    EXPECT_EQ(list.Length(), static_cast<std::int64_t>(removal.After.size())) << "reopened";
}

const std::string Ann = NamedRecord("Ann");
const std::string Bob = NamedRecord("Bob");
const std::string Cy = NamedRecord("Cy");
const std::string Blank = NamedRecord("");

// Count decides what is copied, not the file's length. With Ann alone and a count of 3, records 2
// and 3 lie past the end and are written as two blanks, 1608 bytes. With Ann, Bob and "C" and a
// count of 2, the "C" belongs to record 3 and is dropped. A part record within the count, such as
// "Bo", comes out padded to the full 804 bytes.
INSTANTIATE_TEST_SUITE_P(
    Removals, RemovalTest,
    ::testing::Values(RemovalCase{"Middle", Ann + Bob + Cy, 2, 3, Ann + Cy},
                      RemovalCase{"Last", Ann + Bob + Cy, 3, 3, Ann + Bob},
                      RemovalCase{"First", Ann + Bob + Cy, 1, 3, Bob + Cy},
                      RemovalCase{"Only", Ann, 1, 1, ""}, RemovalCase{"EmptyFile", "", 1, 1, ""},
                      RemovalCase{"PastTheEndCopiesBlank", Ann, 1, 3, Blank + Blank},
                      RemovalCase{"PartRecordPadded", Ann + "Bo", 1, 2, NamedRecord("Bo")},
                      RemovalCase{"BeyondCountNotCopied", Ann + Bob + "C", 1, 2, Bob}),
    [](const auto& info) { return info.param.Name; });

TEST_F(ListFileTest, RemovalDeletesStaleCopiesFirstAndReplacesAnyOldSpelling) {
    WriteBytes("phone.dat", Ann + Bob);
    // This copy is longer than the result, three records against one, so writing over it without
    // clearing it first could leave old records at the end.
    WriteBytes("PHONE.TMP", Cy + Cy + Cy);
    WriteBytes("Phone.Tmp", Cy);
    ListFile list = ListFile::OpenList();
    list.RemoveRecord(1, 2);
    EXPECT_THAT(DirectoryNames(), ElementsAre("PHONE.DAT"));
    EXPECT_EQ(ReadBytes("PHONE.DAT"), Bob);
    EXPECT_EQ(list.ReadRecord(1).DisplayText(Field::Name), u"Bob");
}

TEST_F(ListFileTest, RemovalKeepsTheListWhenItCannotWriteTheCopy) {
    WriteBytes("Phone.Dat", Ann + Bob);
    // A directory in the copy's place cannot be unlinked as a file, which makes the removal fail
    // before the list itself is touched.
    ASSERT_EQ(mkdir("PHONE.TMP", 0700), 0);
    ListFile list = ListFile::OpenList();
    try {
        list.RemoveRecord(1, 2);
        FAIL() << "a removal that cannot clear the old copy must fail";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "PHONE.TMP: Is a directory");
    }
    EXPECT_EQ(ReadBytes("Phone.Dat"), Ann + Bob);
    EXPECT_EQ(list.ReadRecord(2).DisplayText(Field::Name), u"Bob") << "still open";
}

// Plant runs inside the scratch folder once the list is written, and leaves the copy that
// RemoveRecord must refuse. Message is the whole error text expected.
struct StaleCopyCase {
    std::string Name;
    std::function<void()> Plant;
    std::string Message;
    bool NeedsRoot = false;  // to give a file to another user
};

class StaleCopyTest : public ScratchFolderFixture,
                      public ::testing::WithParamInterface<StaleCopyCase> {};

// A stale copy of another user's with no other name may be all that is left of their list.
TEST_P(StaleCopyTest, RemovalRefusesToClearACopyNotOfTheUsersOwn) {
    if (GetParam().NeedsRoot && geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give a file to another user";
    }
    WriteBytes("Phone.Dat", Ann + Bob);
    WriteBytes("kept", Cy);
    GetParam().Plant();
    // Opening succeeds with the other user's copy present; the refusal comes only from the
    // removal.
    ListFile list = ListFile::OpenList();
    try {
        list.RemoveRecord(1, 2);
        FAIL() << "the removal must be refused";
    } catch (const FileError& error) {
        EXPECT_EQ(error.what(), GetParam().Message);
    }
    EXPECT_EQ(ReadBytes("Phone.Dat"), Ann + Bob);
    EXPECT_EQ(ReadBytes("kept"), Cy);
    EXPECT_TRUE(Exists("PHONE.TMP"));
}

INSTANTIATE_TEST_SUITE_P(Copies, StaleCopyTest,
                         ::testing::Values(StaleCopyCase{
                             "AnotherUsers",
                             [] {
                                 WriteBytes("PHONE.TMP", Cy);
                                 // ASSERT_EQ returns from the function around it without a value,
                                 // so this lambda must return void.
                                 ASSERT_EQ(chown("PHONE.TMP", 4102, 4102), 0);
                             },
                             "PHONE.TMP: belongs to another user, so it is left alone", true}),
                         [](const auto& info) { return info.param.Name; });

// A leftover copy whose name can go without losing anything is cleared: a link (never
// followed), or a second name of a file that keeps its first.
TEST_F(ListFileTest, RemovalClearsALeftoverCopyWhoseNameLosesNothing) {
    // symlink and link share one signature, so a single loop can plant either kind. The first
    // entry spells out the pair type, and the second is converted to it.
    for (const auto& [name, plant] :
         {std::pair<std::string, int (*)(const char*, const char*)>{"symlink", symlink},
          {"hard link", link}}) {
        SCOPED_TRACE(name);
        WriteBytes("Phone.Dat", Ann + Bob);
        WriteBytes("kept", Cy);
        ASSERT_EQ(plant("kept", "PHONE.TMP"), 0);
        ListFile list = ListFile::OpenList();
        list.RemoveRecord(1, 2);
        list.Close();
        EXPECT_EQ(ReadBytes("PHONE.DAT"), Bob);
        // Had the copy been opened and written through either kind of link, Bob's record would
        // have landed in this file.
        EXPECT_EQ(ReadBytes("kept"), Cy);
        EXPECT_FALSE(Exists("PHONE.TMP"));
        // The next pass writes Phone.Dat again, and OpenList would prefer a PHONE.DAT left over
        // from this one.
        ASSERT_EQ(unlink("PHONE.DAT"), 0);
    }
}

TEST_F(ListFileTest, ListsAreOwnerOnlyAndRemovalKeepsTheirPermissions) {
    // With no mask in force, the 0600 checked below must come from the list's own creation. The
    // mask belongs to the whole process, so the old one is kept and put back at the end.
    const mode_t previous = umask(0);
    ListFile::OpenList().Close();
    struct stat created;
    ASSERT_EQ(stat("Phone.Dat", &created), 0);
    EXPECT_EQ(created.st_mode & 07777, 0600u);

    for (const mode_t permissions : {0640, 0604}) {
        // A file merely created under this mask would lose its group and other bits, 0640 becoming
        // 0600, so the mode can survive only if the rewrite sets it explicitly.
        umask(077);
        // The first pass finds Phone.Dat; the removal then leaves PHONE.DAT, which the second pass
        // changes. Even an empty list is rewritten by RemoveRecord(1, 1).
        ASSERT_EQ(chmod(Exists("Phone.Dat") ? "Phone.Dat" : "PHONE.DAT", permissions), 0);
        ListFile list = ListFile::OpenList();
        list.RemoveRecord(1, 1);
        struct stat rewritten;
        ASSERT_EQ(stat("PHONE.DAT", &rewritten), 0);
        EXPECT_EQ(rewritten.st_mode & 07777, permissions);
    }
    umask(previous);
}

TEST_F(ListFileTest, FailuresNameTheFileAndTheReason) {
    ASSERT_EQ(mkdir("Phone.Dat", 0700), 0);
    EXPECT_THROW(
        {
            try {
                ListFile::OpenList();
            } catch (const FileError& error) {
                EXPECT_STREQ(error.what(), "Phone.Dat: Is a directory");
                EXPECT_EQ(error.File(), "Phone.Dat");
                // Rethrown so that EXPECT_THROW sees it; the inner handler checks the text, and
                // the outer macro that an error was thrown at all.
                throw;
            }
        },
        FileError);
    ASSERT_EQ(rmdir("Phone.Dat"), 0);

    // A device holds no records: refused at the open, before a write could fail on it.
    ASSERT_EQ(symlink("/dev/full", "Phone.Dat"), 0);
    try {
        ListFile::OpenList();
        FAIL() << "a list that is a device must be refused";
    } catch (const FileError& error) {
        EXPECT_STREQ(error.what(), "Phone.Dat: not a regular file");
    }
}

}  // namespace
}  // namespace giftkeeper
