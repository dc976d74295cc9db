// SPDX-License-Identifier: GPL-3.0-or-later
// What a field can store of a text that comes in, the rule the text boxes and the import share:
// the code page with its '?', surrogate pairs, line breaks and tabs by the field's kind of lines,
// the width, the cursor's place, and what came in told apart from what the field held.
#include <gtest/gtest.h>

#include <string>

#include "list/storable_field.h"

namespace giftkeeper {
namespace {

struct StorableCase {
    std::string Name;
    FieldLines Lines;
    std::u16string Text;
    std::u16string Stored;
    // The expected return value, which is not simply whether Text differs from Stored: in Several,
    // breaks rewritten as CR LF still count as unchanged.
    bool Changed;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's bytes.
void PrintTo(const StorableCase& value, std::ostream* out) {
    *out << value.Name;
}

class AppendStorableTest : public ::testing::TestWithParam<StorableCase> {};

TEST_P(AppendStorableTest, StoresByTheFieldsKindOfLines) {
    const StorableCase& value = GetParam();
    // Starts with text in it, so that overwriting instead of appending would fail.
    Text out = u"kept:";
    EXPECT_EQ(AppendStorable(value.Text, value.Lines, out), value.Changed);
    EXPECT_EQ(out, u"kept:" + value.Stored);
    // What the rule stores, it stores unchanged.
    Text again;
    EXPECT_FALSE(AppendStorable(value.Stored, value.Lines, again));
    EXPECT_EQ(again, value.Stored);
}

constexpr auto One = FieldLines::One;
constexpr auto Several = FieldLines::Several;

// The lambda at the end names each test, so the names must be unique and fit for an identifier. CR
// LF counts as one break: the five breaks between a and f give five spaces. In Several, U+2029
// followed by LF is two breaks, hence two CR LF pairs at the end.
INSTANTIATE_TEST_SUITE_P(
    Texts, AppendStorableTest,
    ::testing::Values(
        StorableCase{"Plain", One, u"Ann Lee", u"Ann Lee", false},
        StorableCase{"TabInOneLineIsASpace", One, u"Ann\tLee", u"Ann Lee", true},
        StorableCase{"TabInCommentsStays", Several, u"Ann\tLee", u"Ann\tLee", false},
        StorableCase{"EachBreakInsideOneLineIsOneSpace", One, u"a\r\nb\rc\nd\u2028e\u2029f",
                     u"a b c d e f", true},
        StorableCase{"BreaksAtTheEndOfOneLineAreDropped", One, u"Alice\r\n\n\u2029", u"Alice",
                     true},
        StorableCase{"OnlyBreaksLeaveOneLineEmpty", One, u"\r\n", u"", true},
        StorableCase{"EveryBreakOfCommentsIsCrLf", Several, u"a\nb\rc\r\nd\u2028e\u2029\n",
                     u"a\r\nb\r\nc\r\nd\r\ne\r\n\r\n", false},
        StorableCase{"CodePagesOwnStay", One, u"\u20AC \u201C\u0152uvre\u201D \u00BD \u00FF",
                     u"\u20AC \u201C\u0152uvre\u201D \u00BD \u00FF", false},
        StorableCase{"UndefinedBytesControlsStay", Several, u"\u0081\u009D\u0001\u007F",
                     u"\u0081\u009D\u0001\u007F", false},
        StorableCase{"OtherCharactersAreOneQuestionMarkEach", One, u"\u0418\u0432 \u03A9", u"?? ?",
                     true},
        StorableCase{"SurrogatePairIsOneQuestionMark", Several, u"a\U0001F381b", u"a?b", true},
        StorableCase{"LoneSurrogatesAreQuestionMarks", One, u"a\xD83D", u"a?", true},
        StorableCase{"LowSurrogateBeforeHighIsTwo", One, u"\xDC00\xD800", u"??", true}),
    [](const auto& info) { return info.param.Name; });

// The place goes in as an index into the incoming text and comes back as an index into the whole
// output, "kept:" included. The emoji fills units 1 and 2 and becomes one '?', so places 2 and 3
// both come back as 5 + 2 = 7.
TEST(AppendStorableTest, APlaceInTheTextMovesAlong) {
    const struct {
        const char* Name;
        std::u16string Text;
        std::size_t Place;
        std::size_t Moved;  // in the stored text, after the 5 units already held
    } cases[] = {
        {"before a surrogate pair", u"a\U0001F381b", 1, 6},
        {"inside a surrogate pair", u"a\U0001F381b", 2, 7},
        {"after a surrogate pair", u"a\U0001F381b", 3, 7},
        {"after a CR LF on one line", u"a\r\nb", 3, 7},
        {"among the dropped breaks", u"ab\r\n", 3, 7},
        {"at the end", u"ab\r\n", 4, 7},
    };
    for (const auto& value : cases) {
        Text out = u"kept:";
        std::size_t place = value.Place;
        AppendStorable(value.Text, FieldLines::One, out, &place);
        EXPECT_EQ(place, value.Moved) << value.Name;
    }
}

// AppendStorable would turn the Cyrillic letters and the emoji into '?'; here only tabs and breaks
// change, and the closing CR LF is dropped.
TEST(OnOneLineTest, PutsTextOnOneLineKeepingEveryOtherCharacter) {
    EXPECT_EQ(OnOneLine(u"\u0418\u0432\u0430\u043D\tLee\r\n"), u"\u0418\u0432\u0430\u043D Lee");
    EXPECT_EQ(OnOneLine(u"a\U0001F381\nb"), u"a\U0001F381 b");
}

// abXYZcd is 3 units over a width of 4, so XYZ goes and the cursor moves from 5 to 2. When too
// little stands before the cursor, the rest is cut after it: XYZcd at cursor 1 loses X, then YZc.
// In x CR LF y, cutting two units would leave a lone CR, so that goes too and the result is
// shorter than the width.
TEST(FitWidthTest, CutsJustBeforeTheCursorAndNeverHalfALineBreak) {
    const struct {
        const char* Name;
        std::u16string Text;
        std::size_t Width;
        std::size_t Cursor;
        std::u16string Fitted;
        std::size_t Moved;
    } cases[] = {
        {"fits", u"abc", 3, 1, u"abc", 1},
        {"the end of what came in", u"abXYZcd", 4, 5, u"abcd", 2},
        {"more than came in", u"XYZcd", 1, 1, u"d", 0},
        {"at the end", u"abcd", 2, 4, u"ab", 2},
        {"a CR LF across the cut goes whole", u"x\r\ny", 2, 4, u"x", 1},
    };
    for (const auto& value : cases) {
        Text text = value.Text;
        std::size_t cursor = value.Cursor;
        EXPECT_EQ(FitWidth(text, value.Width, cursor), value.Text != value.Fitted) << value.Name;
        EXPECT_EQ(text, value.Fitted) << value.Name;
        EXPECT_EQ(cursor, value.Moved) << value.Name;
    }
}

// The span From to HeldEnd of the old text became From to NowEnd of the new one, ends exclusive.
// Comparison alone cannot tell which of several equal tabs is new, so the cursor decides: 2 gives
// an insertion at 1, and 3 gives one at 2. A cursor that cannot fit the change, such as 0 for
// abXc, does not move the edit away from 2.
TEST(FindEditTest, FindsWhatCameInWhereTheCursorLeftIt) {
    const struct {
        const char* Name;
        std::u16string Held;
        std::u16string Now;
        std::size_t Cursor;
        TextEdit Edit;
    } cases[] = {
        {"typed at the end", u"A\tB", u"A\tBC", 4, {3, 3, 4}},
        {"a tab after the first of two", u"a\t\tb", u"a\t\t\tb", 2, {1, 1, 2}},
        {"a tab after the second of two", u"a\t\tb", u"a\t\t\tb", 3, {2, 2, 3}},
        {"the first of two deleted", u"a\t\tb", u"a\tb", 1, {1, 2, 1}},
        {"a selection replaced", u"abcd", u"aXd", 2, {1, 3, 2}},
        {"unchanged", u"abc", u"abc", 1, {1, 1, 1}},
        {"a cursor away from the change", u"abc", u"abXc", 0, {2, 2, 3}},
        {"a cursor past the end", u"ab", u"abc", 9, {2, 2, 3}},
    };
    for (const auto& value : cases) {
        const TextEdit edit = FindEdit(value.Held, value.Now, value.Cursor);
        EXPECT_EQ(edit.From, value.Edit.From) << value.Name;
        EXPECT_EQ(edit.HeldEnd, value.Edit.HeldEnd) << value.Name;
        EXPECT_EQ(edit.NowEnd, value.Edit.NowEnd) << value.Name;
    }
}

// Only the span that came in is converted; tabs and breaks already held stay. The paste at units 2
// to 7 becomes "x y", its closing breaks dropped, and the cursor ends at 2 + 3 = 5. The width,
// too, cuts what came in: ab12345c at width 5 loses 345.
TEST(StoreEnteredTest, StoresWhatCameInAndKeepsWhatTheFieldHeld) {
    const struct {
        const char* Name;
        std::u16string Held;
        std::u16string Now;
        std::size_t Width;
        std::size_t Cursor;
        std::u16string Stored;
        std::size_t Moved;
    } cases[] = {
        {"a letter after a stored tab", u"A\tB", u"A\tBC", 40, 4, u"A\tBC", 4},
        {"a letter after stored breaks", u"030\t555\r\n0199", u"030\t555\r\n01999", 40, 14,
         u"030\t555\r\n01999", 14},
        {"a paste between stored tabs", u"a\t\tb", u"a\tx\ty\n\r\n\tb", 40, 8, u"a\tx y\tb", 5},
        {"an emoji typed before a stored break", u"a\nb", u"\U0001F381a\nb", 40, 2, u"?a\nb", 1},
        {"a paste past the width", u"abc", u"ab12345c", 5, 7, u"ab12c", 4},
        {"a stored tab deleted", u"a\tb", u"ab", 40, 1, u"ab", 1},
        {"everything replaced", u"a\tb", u"x\ty", 40, 3, u"x y", 3},
    };
    for (const auto& value : cases) {
        std::size_t cursor = value.Cursor;
        EXPECT_EQ(StoreEntered(value.Held, value.Now, value.Width, cursor), value.Stored)
            << value.Name;
        EXPECT_EQ(cursor, value.Moved) << value.Name;
    }
}

}  // namespace
}  // namespace giftkeeper
