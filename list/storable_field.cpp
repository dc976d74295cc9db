// SPDX-License-Identifier: GPL-3.0-or-later
// The storable-field rule in one pass over the text, which an import runs over millions of
// values.
#include "list/storable_field.h"

#include <algorithm>

#include "list/code_page.h"

namespace giftkeeper {
namespace {

// Turns text into what a field can hold and keeps a cursor at the matching place meanwhile. A
// single pass, Append, replaces line breaks, tabs and characters the code page lacks. StoreEntered
// joins the steps: FindEdit isolates what differs from the held text, only that part is converted,
// and FitWidth then cuts the result to the width.
bool IsLineBreak(char16_t character) {
    return character == u'\r' || character == u'\n' || character == 0x2028 || character == 0x2029;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// AsTheyCome still replaces line breaks and tabs on a single line, but lets through characters the
// code page cannot encode.
enum class Characters { Storable, AsTheyCome };

// On entry *position is an offset in text, on return the matching offset in out, counting what out
// held before. One inside a pair moves behind what the pair became, and one among dropped trailing
// line breaks moves to the end.
bool Append(std::u16string_view text, FieldLines lines, Characters characters, Text& out,
            std::size_t* position) {
    std::size_t end = text.size();
    if (lines == FieldLines::One) {
        while (end > 0 && IsLineBreak(text[end - 1])) {
            --end;
        }
    }
    const bool storable = characters == Characters::Storable;
    bool changed = end < text.size();
    std::size_t moved = std::string_view::npos;
    out.reserve(out.size() + end);
    for (std::size_t index = 0; index < end;) {
        if (position && moved == std::string_view::npos && *position <= index) {
            moved = out.size();
        }
        // A run of printable ASCII, most of any text, goes in one piece.
        std::size_t run = index;
        while (run < end && text[run] >= 0x20 && text[run] < 0x7F) {
            ++run;
        }
        if (run > index) {
            if (position && moved == std::string_view::npos && *position < run) {
                moved = out.size() + (*position - index);
            }
            out.append(text.substr(index, run - index));
            index = run;
            continue;
        }
        const char16_t character = text[index];
        // Both units are consumed together, so that \r\n gives one break or one space, and a
        // surrogate pair one substitute rather than two.
        const bool pair =
            index + 1 < end && ((character == u'\r' && text[index + 1] == u'\n') ||
                                (IsHighSurrogate(character) && IsLowSurrogate(text[index + 1])));
        if (IsLineBreak(character)) {
            if (lines == FieldLines::Several) {
                out += u"\r\n";
            } else {
                out += u' ';
                changed = true;
            }
        } else if (character == u'\t' && lines == FieldLines::One) {
            out += u' ';
            changed = true;
        } else if (!storable) {
            out.append(text.substr(index, pair ? 2 : 1));
        } else if (pair || !EncodeCharacter(character)) {
            out += static_cast<char16_t>(UnstorableByte);
            changed = true;
        } else {
            out += character;
        }
        index += pair ? 2 : 1;
    }
    if (position) {
        *position = moved == std::string_view::npos ? out.size() : moved;
    }
    return changed;
}

}  // namespace

bool AppendStorable(std::u16string_view text, FieldLines lines, Text& out, std::size_t* position) {
    return Append(text, lines, Characters::Storable, out, position);
}

Text OnOneLine(std::u16string_view text) {
    Text line;
    Append(text, FieldLines::One, Characters::AsTheyCome, line, nullptr);
    return line;
}

// Removes the excess just before the cursor: 43 characters, width 40 and cursor 10 lose those at 7
// to 9, and the cursor goes to 7. When the excess is larger than the cursor's offset, the cut
// starts at 0 and reaches past the cursor.
bool FitWidth(Text& text, std::size_t width, std::size_t& cursor) {
    if (text.size() <= width) {
        return false;
    }
    std::size_t excess = text.size() - width;
    const std::size_t end = std::min(cursor, text.size());
    std::size_t from = end > excess ? end - excess : 0;
    // A cut starting between \r and \n could leave a lone \r, so that goes too and the text ends
    // one under the width.
    if (from > 0 && text[from - 1] == u'\r' && text[from] == u'\n') {
        --from;
        ++excess;
    }
    text.erase(from, excess);
    cursor = std::min(from, text.size());
    return true;
}

TextEdit FindEdit(std::u16string_view held, std::u16string_view now, std::size_t cursor) {
    const auto commonPrefix = [&](std::size_t limit) {
        std::size_t length = 0;
        while (length < limit && held[length] == now[length]) {
            ++length;
        }
        return length;
    };
    const auto commonSuffix = [&](std::size_t limit) {
        std::size_t length = 0;
        while (length < limit && held[held.size() - 1 - length] == now[now.size() - 1 - length]) {
            ++length;
        }
        return length;
    };
    const std::size_t shorter = std::min(held.size(), now.size());
    // The smallest edit, taken from the front...
    const std::size_t prefix = commonPrefix(shorter);
    // Limited to what the prefix left, so that the two never overlap: aa against aaa has prefix 2
    // and suffix 0.
    const std::size_t suffix = commonSuffix(shorter - prefix);
    // ...and one of the same size whose new part ends at the cursor, where there is one.
    cursor = std::min(cursor, now.size());
    // With aa turned into aaa and the cursor at 1, the suffix is 2 and the prefix 0, so the new a
    // is the first, not the last.
    const std::size_t suffixAtCursor = commonSuffix(std::min(now.size() - cursor, shorter));
    const std::size_t prefixAtCursor = commonPrefix(std::min(cursor, shorter - suffixAtCursor));
    if (prefixAtCursor + suffixAtCursor == prefix + suffix) {
        return {prefixAtCursor, held.size() - suffixAtCursor, now.size() - suffixAtCursor};
    }
    return {prefix, held.size() - suffix, now.size() - suffix};
}

Text StoreEntered(std::u16string_view held, std::u16string_view now, std::size_t width,
                  std::size_t& cursor) {
    const TextEdit edit = FindEdit(held, now, cursor);
    Text stored(now.substr(0, edit.From));
    std::size_t entered = std::clamp(cursor, edit.From, edit.NowEnd) - edit.From;
    AppendStorable(now.substr(edit.From, edit.NowEnd - edit.From), FieldLines::One, stored,
                   &entered);
    std::size_t moved = entered;
    if (cursor > edit.NowEnd) {
        moved = stored.size() + (cursor - edit.NowEnd);
    } else if (cursor < edit.From) {
        moved = cursor;
    }
    stored.append(now.substr(edit.NowEnd));
    // In a full field of width 40, two characters typed at 5 leave the cursor at 7, so the cut
    // takes those two and the held text survives.
    FitWidth(stored, width, moved);
    cursor = moved;
    return stored;
}

}  // namespace giftkeeper
