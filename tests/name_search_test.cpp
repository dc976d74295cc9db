// SPDX-License-Identifier: GPL-3.0-or-later
// Search: finding a person by name, regardless of letter case.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/commands.h"
#include "core/name_search.h"
#include "support/browser_fixture.h"

namespace giftkeeper {
namespace {

using ::testing::ElementsAre;

// Tests the search at two levels. The table writes a list file and calls FindName on it directly,
// to pin down which names count as equal. The SearchTest cases go through cmdSearch_Click with a
// scripted input box, and check what is saved, which record is shown and the order of window
// events.
struct FindCase {
    std::string Name;
    std::vector<std::string> StoredNames;  // Windows-1252 bytes
    Text Searched;
    std::int32_t Found;  // 0: not found
};

class FindNameTest : public ScratchFolderFixture, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindNameTest, FindsTheFirstEqualStoredName) {
    std::string bytes;
    // With no stored names the file is empty, and the search must still end with 0.
    for (const std::string& name : GetParam().StoredNames) {
        bytes += NamedRecord(name);
    }
    WriteBytes("Phone.Dat", bytes);
    const ListFile list = ListFile::OpenList();
    const std::int32_t count = list.CountRecords();
    // FindName gets the searched text already in upper case and folds the stored names itself: "
    // aNn SMith  " is trimmed and matches ANN SMITH as record 2.
    EXPECT_EQ(FindName(list, count, UpperCaseText(GetParam().Searched)), GetParam().Found);
}

// Spaces are trimmed from the stored name but not from the searched text. Letters are folded as
// Windows-1252 characters, so byte 9C matches its capital 8C, while DF does not become SS. U+0416
// would be stored as '?', yet must not find a stored '?'.
INSTANTIATE_TEST_SUITE_P(
    Names, FindNameTest,
    ::testing::Values(FindCase{"MixedCase", {"Bob", "  aNn SMith  "}, u"ann smith", 2},
                      FindCase{
                          "AccentedLetters", {"JOS\xC9", "\x9Cuvre \xFF\x9A\x9E"}, u"Jos\u00E9", 1},
                      FindCase{"LigatureAndCaronLetters",
                               {"Bob", "\x8Cuvre \x9F\x8A\x8E"},
                               u"\u0153uvre \u00FF\u0161\u017E",
                               2},
                      FindCase{"FirstOfTwoEqual", {"Bob", "Ann", "ann"}, u"ANN", 2},
                      FindCase{"SearchTextIsNotTrimmed", {"Ann"}, u" Ann", 0},
                      FindCase{"NorAtItsEnd", {"Ann", " Ann "}, u"Ann ", 0},
                      FindCase{"WholeNameOnly", {"Annabel"}, u"Ann", 0},
                      FindCase{"NoAsciiFoldOfOtherLetters", {"\xDF"}, u"SS", 0},
                      FindCase{"UnstorableSearchTextMatchesNoQuestionMark", {"?"}, u"\u0416", 0},
                      FindCase{"BlankRecordsPastTheEnd", {}, u"Ann", 0}),
    [](const auto& info) { return info.param.Name; });

class SearchTest : public BrowserFixture {};

TEST_F(SearchTest, MatchSavesTheRecordOnScreenAndMovesWithoutFocus) {
    StartOn(NumberedRecords(3));
    window.Type(Field::Age, u"40");
    window.ExpectInputBox(u"Search for:", u"Search", u"person 3");
    cmdSearch_Click(browser);

    // The age typed on record 1 is saved before the move to record 3.
    const std::string first = Record({{Field::Name, "Person 1"}, {Field::Age, "40"}});
    EXPECT_EQ(ListBytes(), first + NamedRecord("Person 2") + NamedRecord("Person 3"));
    EXPECT_EQ(window.Caption, u"Glimmerday List Person #  3 Of  3");
    EXPECT_EQ(window.Shown(Field::Name), u"Person 3");
    // No "focus" event follows a match, unlike a failed or cancelled search.
    EXPECT_THAT(window.Events, ElementsAre("input"));
}

TEST_F(SearchTest, MatchOnTheRecordOnScreenSavesAndShowsItAgain) {
    StartOn(NamedRecord("  Ann") + NamedRecord("Ann"));
    window.ExpectInputBox(u"Search for:", u"Search", u"ann");
    cmdSearch_Click(browser);
    // The first of the two equal names wins. Its leading spaces are not shown, so saving the
    // record from the screen drops them.
    EXPECT_EQ(ListBytes(), NamedRecord("Ann") + NamedRecord("Ann"));
    EXPECT_EQ(browser.CurrentRecord(), 1);
}

TEST_F(SearchTest, NotFoundSaysSoInUpperCase) {
    StartOn(NumberedRecords(2));
    window.ExpectInputBox(u"Search for:", u"Search", u"Zo\u00EB");
    window.ExpectMessageBox(u"Name ZO\u00CB not found!", MB_OK, u"glimmerday");
    cmdSearch_Click(browser);
    EXPECT_EQ(ListBytes(), NumberedRecords(2));
    EXPECT_EQ(browser.CurrentRecord(), 1);
    // The focus returns only after the box is closed.
    EXPECT_THAT(window.Events, ElementsAre("input", "box", "focus"));
}

TEST_F(SearchTest, CancelChangesNothingButTheFocus) {
    StartOn(NumberedRecords(2));
    window.Type(Field::Name, u"Edited");
    // An empty answer stands for Cancel: the edit stays on screen, unsaved.
    window.ExpectInputBox(u"Search for:", u"Search", u"");
    cmdSearch_Click(browser);
    EXPECT_EQ(ListBytes(), NumberedRecords(2));
    EXPECT_EQ(window.Shown(Field::Name), u"Edited");
    EXPECT_THAT(window.Events, ElementsAre("input", "focus"));
}

TEST_F(SearchTest, OnlySavedNamesAreSearched) {
    StartOn(NumberedRecords(2));
    window.Type(Field::Name, u"Ann");
    window.ExpectInputBox(u"Search for:", u"Search", u"Ann");
    window.ExpectMessageBox(u"Name ANN not found!", MB_OK, u"glimmerday");
    // The file still says Person 1, as a search that fails does not save the typed name.
    cmdSearch_Click(browser);

    // Moving on saves Ann into record 1, so the same search now finds her.
    cmdNext_Click(browser);
    window.ExpectInputBox(u"Search for:", u"Search", u"Ann");
    cmdSearch_Click(browser);
    EXPECT_EQ(browser.CurrentRecord(), 1);
    EXPECT_EQ(window.Shown(Field::Name), u"Ann");
}

}  // namespace
}  // namespace giftkeeper
