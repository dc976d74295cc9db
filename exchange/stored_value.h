// SPDX-License-Identifier: GPL-3.0-or-later
// A field's value between the list's Windows-1252 and the UTF-8 of other programs, shared by
// the readers and the writers.
//
// An imported value is stored as the window's text boxes store what is typed: composed to NFC
// (an "e" with a combining accent is the one letter "é"), then by the field's rule
// (list/storable_field.h): every character the code page cannot hold as one '?', cut to the
// field's width; in Comments every line break, however it was written, is stored as CR LF, and
// in a one-line field a tab or a line break becomes a space, one at the end is dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "list/person_record.h"

namespace giftkeeper {

// Where `text` stops being well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF), or npos.
std::size_t InvalidUtf8At(std::string_view text);

void AppendUtf8(std::u16string_view text, std::string& out);

// The field as another program gets it: the padding spaces at its end dropped, leading spaces
// kept; as held, and in UTF-8.
std::u16string_view ExportedContent(const PersonRecord& person, Field field);
std::string ExportedText(const PersonRecord& person, Field field);

// Sets `field` of `person` from the well-formed UTF-8 `value`. Gives whether what the field now
// holds differs from the value beyond composition, the form of line breaks and trailing spaces:
// a character replaced, a tab or a line break that a one-line field cannot hold, text cut off.
bool SetImported(PersonRecord& person, Field field, std::string_view value);

// `<Field> stored as "<what the field holds>"`, for a note on a changed value.
std::string StoredNote(const PersonRecord& person, Field field);

}  // namespace giftkeeper
