// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random sequences of what a user does — typing, New, Next, Previous, Delete, Search,
// Exit — run against the program and against a plain model of the list. After every step the
// file holds exactly the model's bytes and the window shows the model's record.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <random>

#include "core/commands.h"
#include "core/name_search.h"
#include "list/list_file.h"
#include "support/fake_window.h"
#include "support/program_logic.h"
#include "support/scratch_folder_fixture.h"

namespace giftkeeper {
namespace {

// The characters typed, with the byte each is stored as and the upper case the search uses.
struct Letter {
    char16_t Character;
    char Stored;
    char16_t Upper;
};
// The table has to be closed under its own mappings: every Upper value and every byte in Stored
// must be found again as a row, because Upper is applied to text that is already upper case and
// the lookups throw on anything missing. A new lower-case letter therefore needs its capital as a
// row too.
constexpr std::array<Letter, 12> Alphabet = {{
    {u'a', 'a', u'A'},
    {u'A', 'A', u'A'},
    {u'Z', 'Z', u'Z'},
    {u'B', 'B', u'B'},
    {u'z', 'z', u'Z'},
    {u' ', ' ', u' '},
    {u'7', '7', u'7'},
    {u'\u00E9', '\xE9', u'\u00C9'},  // é
    {u'\u00C9', '\xC9', u'\u00C9'},  // É
    {u'\u20AC', '\x80', u'\u20AC'},  // €
    {u'\u0416', '?', u'\u0416'},     // Ж cannot be stored
    {u'?', '?', u'?'},
}};

const Letter& LetterFor(char16_t character) {
    for (const Letter& letter : Alphabet) {
        if (letter.Character == character) {
            return letter;
        }
    }
    throw std::logic_error("not in the alphabet");
}

// What a stored byte reads back as: a character that cannot be stored reads as '?'.
const Letter& LetterStoredAs(char byte) {
    for (const Letter& letter : Alphabet) {
        // U+0416 and '?' share the stored byte '?', and U+0416 comes first in the table. Without
        // this exclusion a stored '?' would read back as the character that was lost.
        if (letter.Stored == byte && letter.Character != u'\u0416') {
            return letter;
        }
    }
    throw std::logic_error("not a stored letter");
}

Text Upper(const Text& text) {
    Text upper;
    for (char16_t character : text) {
        upper += LetterFor(character).Upper;
    }
    return upper;
}

// Cuts blanks at both ends but keeps inner ones: for "  a B " first is 2 and the last non-blank is
// at 4, so 3 characters remain, "a B". All-blank text is handled apart because substr throws when
// it starts at npos.
Text Trimmed(const Text& text) {
    const auto first = text.find_first_not_of(u' ');
    return first == Text::npos ? Text()
                               : text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// The list as the user should see it, kept by the simplest rules that can describe it.
struct Model {
    std::vector<std::string> Records;  // stored bytes, as in the file
    std::int32_t Current = 1;
    // Kept apart from Records.size() because an empty file still counts as one blank record:
    // Records is then empty while Count and Current are 1.
    std::int32_t Count = 1;
    // Text in the window, including typing not yet saved. It can differ from Records until Save,
    // and Show overwrites it.
    std::array<Text, FieldCount> Screen;

    std::string Bytes() const {
        std::string bytes;
        for (const std::string& record : Records) {
            bytes += record;
        }
        return bytes;
    }
    // Record numbers start at 1. A number past the end of the file gives a blank record, which is
    // how the single record of an empty list can be shown.
    std::string Stored(std::int32_t number) const {
        return number <= static_cast<std::int32_t>(Records.size()) ? Records[number - 1]
                                                                   : std::string(804, ' ');
    }
    Text Shown(std::int32_t number, Field field) const {
        const auto [width, offset] = LayoutOf(field);
        Text shown;
        for (char byte : Stored(number).substr(offset, width)) {
            shown += LetterStoredAs(byte).Character;
        }
        // Leading blanks are lost here as well as the padding. A typed " a" is stored with its
        // blank, comes back as "a", and the next Save of that record writes it without the blank.
        return Trimmed(shown);
    }
    void Show() {
        for (Field field : AllFields) {
            Screen[static_cast<int>(field)] = Shown(Current, field);
        }
    }
    // Joins the fields in AllFields order, while Shown reads them by offset, so the two agree only
    // if that order follows the layout without gaps and the widths add up to 804.
    void Save() {
        std::string stored;
        for (Field field : AllFields) {
            std::string bytes;
            for (char16_t character : Screen[static_cast<int>(field)]) {
                bytes += LetterFor(character).Stored;
            }
            // Only ever pads: RandomText keeps within the field's width, and text that was read
            // back cannot be longer than it.
            bytes.resize(LayoutOf(field).Width, ' ');
            stored += bytes;
        }
        // Reached on the first save of an empty list, when Current is 1 and Records has no
        // entries.
        if (Current > static_cast<std::int32_t>(Records.size())) {
            Records.resize(Current, std::string(804, ' '));
        }
        Records[Current - 1] = stored;
    }
    // Compares whole trimmed names without regard to case and returns the first match, or 0. It
    // reads the stored records, so a name typed but not yet saved is not found. The searched text
    // is not trimmed, so " A" does not match a record named "A".
    std::int32_t Find(const Text& searched) const {
        for (std::int32_t number = 1; number <= Count; ++number) {
            if (Upper(Shown(number, Field::Name)) == Upper(searched)) {
                return number;
            }
        }
        return 0;
    }
};

class ModelTest : public ScratchFolderFixture, public ::testing::WithParamInterface<unsigned> {
  protected:
    void Start() {
        // Destroys the old program before the new one is built. The assignment alone would
        // construct the new one while the old still existed.
        program_.reset();
        program_ = std::make_unique<ProgramLogic<FakeWindow>>();
        program_->Browser.Load();
    }

    // Length runs from 0 to 12 or the field's width, whichever is smaller. An empty result is
    // wanted too: it clears a field or leaves the search box blank.
    Text RandomText(int width) {
        Text text;
        const int length = std::uniform_int_distribution<int>(0, std::min(width, 12))(random_);
        for (int index = 0; index < length; ++index) {
            text += Alphabet[std::uniform_int_distribution<std::size_t>(
                                 0, Alphabet.size() - 1)(random_)]
                        .Character;
        }
        return text;
    }

    bool Chance(int percent) {
        return std::uniform_int_distribution<int>(1, 100)(random_) <= percent;
    }

    // One user action on both the program and the model; gives its name for the trace.
    std::string Step(Model& model) {
        FakeWindow& window = program_->Window;
        ListBrowser& browser = program_->Browser;
        switch (std::uniform_int_distribution<int>(0, 7)(random_)) {
            case 0: {
                const Field field = AllFields[std::uniform_int_distribution<int>(0, 13)(random_)];
                const Text text = RandomText(LayoutOf(field).Width);
                window.Type(field, text);
                // Only the screen changes. Records stays as it was, so the check after this step
                // also proves that typing alone does not write to the file.
                model.Screen[static_cast<int>(field)] = text;
                return "type";
            }
            case 1:
                cmdNew_Click(browser);
                model.Save();
                model.Count += 1;
                // Appends the blank record at once, so the file is expected to grow by 804 bytes
                // before anything is typed into it.
                model.Records.resize(model.Count, std::string(804, ' '));
                model.Current = model.Count;
                model.Show();
                return "new";
            case 2:
                if (model.Current == model.Count) {
                    // The answer to a message box is set up before the click, since the box opens
                    // during it. At the last record nothing is saved, and unsaved typing stays on
                    // the screen.
                    window.ExpectMessageBox(u"End Of File!", MB_ICONEXCLAMATION, u"glimmerday");
                } else {
                    model.Save();
                    model.Current += 1;
                    model.Show();
                }
                cmdNext_Click(browser);
                return "next";
            case 3:
                if (model.Current == 1) {
                    window.ExpectMessageBox(u"Beginning Of File!", MB_ICONEXCLAMATION,
                                            u"glimmerday");
                } else {
                    model.Save();
                    model.Current -= 1;
                    model.Show();
                }
                cmdPrevious_Click(browser);
                return "previous";
            case 4: {
                const bool yes = Chance(60);
                window.ExpectMessageBox(u"Delete This Person?", MB_YESNO, u"glimmerday",
                                        yes ? IDYES : IDNO);
                // Typing on the deleted record is dropped, not saved. Current keeps its number and
                // so shows the following record, unless the last was deleted: with 3 records and
                // Current 3, both become 2. Deleting the only record leaves an empty file, with
                // Count and Current still 1.
                if (yes) {
                    std::vector<std::string> kept;
                    for (std::int32_t number = 1; number <= model.Count; ++number) {
                        if (number != model.Current) {
                            kept.push_back(model.Stored(number));
                        }
                    }
                    model.Records = kept;
                    model.Count = std::max(model.Count - 1, 1);
                    model.Current = std::min(model.Current, model.Count);
                    model.Show();
                }
                cmdDelete_Click(browser);
                return yes ? "delete" : "delete no";
            }
            case 5:
            case 6: {
                // Half the time a name that is in the list, in another letter case.
                Text searched = RandomText(6);
                const std::int32_t pick =
                    std::uniform_int_distribution<std::int32_t>(1, model.Count)(random_);
                if (Chance(50) && !model.Shown(pick, Field::Name).empty()) {
                    searched = Upper(model.Shown(pick, Field::Name));
                }
                window.ExpectInputBox(u"Search for:", u"Search", searched);
                // An empty search gives neither a move nor a message. Find must run before Save,
                // as the search sees the file without the current edits; these are saved only when
                // a name is found, even if it is the current record's own.
                if (!searched.empty()) {
                    if (const std::int32_t found = model.Find(searched)) {
                        model.Save();
                        model.Current = found;
                        model.Show();
                    } else {
                        window.ExpectMessageBox(u"Name " + Upper(searched) + u" not found!", MB_OK,
                                                u"glimmerday");
                    }
                }
                cmdSearch_Click(browser);
                return "search";
            }
            default: {
                const bool yes = Chance(30);
                window.ExpectMessageBox(u"Are you sure you want to Exit?",
                                        MB_YESNO + MB_ICONQUESTION, u"The Giftkeeper!",
                                        yes ? IDYES : IDNO);
                cmdExit_Click(browser);
                if (!yes) {
                    return "exit no";
                }
                // Save comes before the count is taken from Records, so an empty list that is
                // exited restarts with one stored record. Start replaces program_, which leaves
                // window and browser dangling, so neither may be used after it.
                model.Save();
                Start();
                model.Count = std::max<std::int32_t>(model.Records.size(), 1);
                model.Current = 1;
                model.Show();
                return "exit and start again";
            }
        }
    }

    // Every random choice draws from this one generator, so adding, removing or reordering a draw
    // changes the whole sequence for a seed. The distributions may also give other values with
    // another standard library.
    std::mt19937 random_{GetParam()};
    std::unique_ptr<ProgramLogic<FakeWindow>> program_;
};

TEST_P(ModelTest, FileAndWindowFollowTheModelAtEveryStep) {
    Start();
    Model model;
    model.Show();
    std::string trace;
    for (int step = 0; step < 750; ++step) {
        trace += Step(model) + "\n";
        // Rebuilt each round so that a failed check lists every step up to and including the one
        // that broke.
        SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", steps:\n" + trace);
        ASSERT_EQ(ReadBytes(program_->Browser.List().Name()), model.Bytes());
        ASSERT_EQ(program_->Browser.CurrentRecord(), model.Current);
        ASSERT_EQ(program_->Browser.RecordCount(), model.Count);
        for (Field field : AllFields) {
            ASSERT_EQ(program_->Window.Shown(field), model.Screen[static_cast<int>(field)]);
        }
        // A failed ASSERT above already returns. This stops the run after a non-fatal failure,
        // which would otherwise let the remaining steps go on.
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ModelTest, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace giftkeeper
