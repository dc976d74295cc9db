// SPDX-License-Identifier: GPL-3.0-or-later
// What a field of the list can store of a text that comes into it, written once for every way
// text comes in: typed, pasted, dropped or composed in the window's boxes, or imported from
// another program. The caller composes the text first (NFC, with its own toolkit); from there
// on the rule is this one:
//
// - Every character of the Windows-1252 code page stays; every other one becomes one '?', a
//   character beyond the Basic Multilingual Plane (two UTF-16 units, an emoji) included.
// - A line break is CR LF, a lone CR or LF, or the Unicode line or paragraph separator. A field
//   of several lines (Comments) stores each as CR LF; in a one-line field the breaks at the end
//   are dropped, every other one becomes one space, and so does a tab.
// - A field holds at most its width in characters; what passes it is cut off.
//
// The rule applies to what comes in only: what a field already holds stays as stored, the tabs
// and line breaks of a list made elsewhere included.
#pragma once

#include <cstddef>
#include <string_view>

#include "list/person_record.h"
#include "text/text.h"

namespace giftkeeper {

enum class FieldLines { One, Several };

constexpr FieldLines LinesOf(Field field) {
    return field == Field::Comments ? FieldLines::Several : FieldLines::One;
}

// Appends to `out` what a field with `lines` stores of the composed `text`; a place in `text`
// given by `position` becomes the same place in `out`. Gives whether anything changed beyond
// the form of its line breaks: a character replaced, a tab or a line break that a one-line
// field cannot hold.
bool AppendStorable(std::u16string_view text, FieldLines lines, Text& out,
                    std::size_t* position = nullptr);

// `text` on one line by the one-line rule, every other character kept as it is: for what is
// looked for rather than stored.
Text OnOneLine(std::u16string_view text);

// Cuts `text` to `width` characters, taking the excess from just before `cursor`, the end of
// what came in, and never half of a CR LF; `cursor` moves to where the cut was made. Gives
// whether anything was cut.
bool FitWidth(Text& text, std::size_t width, std::size_t& cursor);

// Where a text was edited: `held` and `now` differ only in [From, HeldEnd) of `held` and
// [From, NowEnd) of `now`.
struct TextEdit {
    std::size_t From;
    std::size_t HeldEnd;
    std::size_t NowEnd;
};

// The smallest edit that makes `now` of `held`, placed so that what came in ends at `cursor`
// (where a typed or pasted text leaves it) wherever the texts alone leave the place open, as in
// "a\t\tb" with one more tab.
TextEdit FindEdit(std::u16string_view held, std::u16string_view now, std::size_t cursor);

// A one-line field's text once `now` replaced `held`: what came in stored by the rule, fitted to
// `width`, and the rest exactly as held. `cursor`, a place in `now`, moves along.
Text StoreEntered(std::u16string_view held, std::u16string_view now, std::size_t width,
                  std::size_t& cursor);

}  // namespace giftkeeper
