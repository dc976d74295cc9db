// SPDX-License-Identifier: GPL-3.0-or-later
// Lists that come from anywhere: any length, any bytes, and names that are not plain files.
// Opening one never crashes and never changes it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/commands.h"
#include "support/browser_fixture.h"

namespace giftkeeper {
namespace {

// Opens lists of unusual length, content or kind, and checks both the outcome and that the file on
// disk is as it was. Each test puts something under the name Phone.Dat in a scratch folder and
// then loads a new program on it. A list that opens is checked by its record count, its caption or
// its bytes after a walk through the records; one that cannot be opened, by the exact text of the
// FileError.
class BadInputTest : public ScratchFolderFixture {};

// Starts the program on the working directory as it is; gives the error that stopped it, or
// nothing when the list opened.
std::optional<std::string> StartUpError() {
    // Lives only within this call, so it is gone before the caller looks at the files. Only a
    // FileError becomes a result; any other exception fails the test.
    ProgramLogic<FakeWindow> program;
    try {
        program.Browser.Load();
    } catch (const FileError& error) {
        return error.what();
    }
    return std::nullopt;
}

TEST_F(BadInputTest, EveryLengthUpToThreeRecordsAndAByteOpensAndReadsUnchanged) {
    std::string bytes;
    // Runs from 0 to 2413 bytes. The content grows by one byte at the end of each round, so it is
    // always `length` bytes long when written.
    for (int length = 0; length <= 3 * 804 + 1; ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        WriteBytes("Phone.Dat", bytes);
        {
            // Ends with this block, before the file is read back, so a write on closing would be
            // noticed too.
            ProgramLogic<FakeWindow> program;
            ListBrowser& browser = program.Browser;
            browser.Load();
            const std::int64_t count = RoundedRecordCount(length, 804);
            ASSERT_EQ(browser.RecordCount(), count);
            // Starts at 2, as Load already shows the first record.
            for (std::int32_t record = 2; record <= count; ++record) {
                browser.GoTo(record);
            }
        }
        ASSERT_EQ(ReadBytes("Phone.Dat"), bytes);
        // 37 is odd, so any 256 lengths in a row add each byte value once.
        bytes += static_cast<char>((length * 37 + 11) % 256);
    }
}

struct SparseCase {
    std::int64_t Length;
    bool Numberable;
};

class SparseListTest : public ScratchFolderFixture,
                       public ::testing::WithParamInterface<SparseCase> {};

TEST_P(SparseListTest, ACountPastTheLastRecordNumberIsAnErrorNotAWrappedCount) {
    const std::int64_t length = GetParam().Length;
    WriteBytes("Phone.Dat", "");
    // Stretches the empty file to about 1.7 TB without storing anything; the hole reads as zero
    // bytes.
    ASSERT_EQ(truncate("Phone.Dat", length), 0) << "the file system must allow sparse files";

    if (GetParam().Numberable) {
        ProgramLogic<FakeWindow> program;
        program.Browser.Load();
        EXPECT_EQ(program.Window.Caption, u"Glimmerday List Person #  1 Of  2147483647");
    } else {
        EXPECT_EQ(StartUpError(), "Phone.Dat: holds more records than a list can number");
    }
    struct stat status;
    ASSERT_EQ(stat("Phone.Dat", &status), 0);
    EXPECT_EQ(status.st_size, length);
    // The size alone would not reveal a write inside the hole, but that would take up blocks.
    EXPECT_EQ(status.st_blocks, 0) << "nothing was written";
}

// The largest 32-bit signed number. Held in 64 bits, so that the products below do not overflow.
constexpr std::int64_t LastNumber = 2147483647;
// A part record counts from half its size: 401 extra bytes round down to the last number that
// fits, 402 round up to one too many.
INSTANTIATE_TEST_SUITE_P(Lengths, SparseListTest,
                         ::testing::Values(SparseCase{804 * LastNumber, true},
                                           SparseCase{804 * LastNumber + 401, true},
                                           SparseCase{804 * LastNumber + 402, false},
                                           SparseCase{804 * (LastNumber + 1), false}));

class ByteValueTest : public BrowserFixture {};

TEST_F(ByteValueTest, EveryByteValueInEveryFieldShowsAndSurvivesAnUnchangedSave) {
    // Record r holds bytes r, r+1, ... inside each field, between two 'x' so that no space
    // lies at a field's edge, where showing the field would drop it.
    std::string bytes;
    for (int record = 0; record < 256; ++record) {
        std::string stored(804, 'x');
        for (Field field : AllFields) {
            const auto [width, offset] = LayoutOf(field);
            // Leaves the first and last place as 'x'. A field of width 3 has just one place
            // inside, which still gets every value, because the record number runs through all
            // 256.
            for (int index = 1; index < width - 1; ++index) {
                stored[offset + index] = static_cast<char>((record + index) % 256);
            }
        }
        bytes += stored;
    }
    StartOn(bytes);
    // Each move saves the record it leaves. 255 steps forward and 255 back visit all 256 records.
    for (int step = 0; step < 255; ++step) {
        cmdNext_Click(browser);
    }
    for (int step = 0; step < 255; ++step) {
        cmdPrevious_Click(browser);
    }
    EXPECT_EQ(ListBytes(), bytes);
}

struct OddNameCase {
    std::string Name;
    void (*Make)();
    std::string Error;
};

// GoogleTest finds this by its name and argument type, and prints the row's name instead of its
// raw bytes.
void PrintTo(const OddNameCase& odd, std::ostream* out) {
    *out << odd.Name;
}

class OddListNameTest : public ScratchFolderFixture,
                        public ::testing::WithParamInterface<OddNameCase> {};

TEST_P(OddListNameTest, OpeningFailsClearlyAndChangesNothing) {
    GetParam().Make();
    // Taken after Make, so the odd entry itself is part of what must stay.
    const std::vector<std::string> before = DirectoryNames();
    EXPECT_EQ(StartUpError(), GetParam().Error);
    EXPECT_EQ(DirectoryNames(), before) << "nothing created, nothing removed";
}

// Opening the dangling link must not create its target: elsewhere.dat would then appear in the
// folder.
INSTANTIATE_TEST_SUITE_P(
    Names, OddListNameTest,
    ::testing::Values(OddNameCase{"Directory", [] { ASSERT_EQ(mkdir("Phone.Dat", 0700), 0); },
                                  "Phone.Dat: Is a directory"},
                      OddNameCase{"DanglingSymlink",
                                  [] { ASSERT_EQ(symlink("elsewhere.dat", "Phone.Dat"), 0); },
                                  "Phone.Dat: No such file or directory"}),
    [](const auto& info) { return info.param.Name; });

TEST_F(BadInputTest, ImmutableListFailsClearlyAndStaysAsItWas) {
    // Root ignores ordinary permission bits, but not the immutable flag.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to make a file immutable";
    }
    WriteBytes("Phone.Dat", NumberedRecords(2));
    if (std::system("chattr +i Phone.Dat 2>/dev/null") != 0) {
        GTEST_SKIP() << "this file system cannot make a file immutable";
    }
    // The error is only kept here and checked after the flag is off again, since an immutable file
    // could not be removed with the scratch folder.
    const std::optional<std::string> error = StartUpError();
    ASSERT_EQ(std::system("chattr -i Phone.Dat"), 0);
    EXPECT_EQ(error, "Phone.Dat: Operation not permitted");
    EXPECT_EQ(ReadBytes("Phone.Dat"), NumberedRecords(2));
}

}  // namespace
}  // namespace giftkeeper
