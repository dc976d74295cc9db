// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 in and out, and an imported value stored by the field's rule, ICU composing it.
#include "exchange/stored_value.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "exchange/people_format.h"
#include "list/storable_field.h"

namespace giftkeeper {
namespace {

// Carries text between UTF-8 outside the program and the record's fields of fixed width. On the
// way in, SetImported composes a value to NFC, makes it storable and fits it to the field; on the
// way out, ExportedContent drops the padding and AppendUtf8 encodes the rest. Decoding checks
// nothing, so a value must be well-formed, as InvalidUtf8At can tell, before SetImported gets it.
// StoredNote reads the record, so it is called after the value is stored.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// The instance belongs to ICU and is shared, so callers must not delete it.
const icu::Normalizer2& Nfc() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Unicode composition is not available: " +
                                 std::string(u_errorName(status)));
    }
    return *nfc;
}

// Well-formed UTF-8 as UTF-16.
void DecodeUtf8(std::string_view text, std::u16string& decoded) {
    decoded.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t index = 0; index < text.size();) {
        const unsigned char lead = bytes[index];
        char32_t code;
        // The lead byte alone decides how many bytes are read. A sequence cut short at the end
        // would be read past the text, which is why the input has to be well-formed.
        if (lead < 0x80) {
            code = lead;
            index += 1;
        } else if (lead < 0xE0) {
            // The bytes C3 A9 give 3 << 6 | 0x29, which is U+00E9.
            code = ((lead & 0x1Fu) << 6) | (bytes[index + 1] & 0x3Fu);
            index += 2;
        } else if (lead < 0xF0) {
            code = ((lead & 0x0Fu) << 12) | ((bytes[index + 1] & 0x3Fu) << 6) |
                   (bytes[index + 2] & 0x3Fu);
            index += 3;
        } else {
            code = ((lead & 0x07u) << 18) | ((bytes[index + 1] & 0x3Fu) << 12) |
                   ((bytes[index + 2] & 0x3Fu) << 6) | (bytes[index + 3] & 0x3Fu);
            index += 4;
        }
        if (code < 0x10000) {
            decoded += static_cast<char16_t>(code);
        } else {
            // Past U+FFFF a character takes a surrogate pair: U+1F381 less 0x10000 is 0xF381,
            // whose upper bits 0x3C give D83C and whose lower ten, 0x381, give DF81.
            decoded += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            decoded += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
}

// The well-formed UTF-8 value composed to NFC, in UTF-16. Text that is composed already, as
// nearly all is, goes by ICU's quick check alone.
void Compose(std::string_view value, std::u16string& composed) {
    // ASCII is composed by definition and each byte is one UTF-16 unit, so ICU isn't needed.
    if (IsAscii(value)) {
        composed.assign(value.begin(), value.end());
        return;
    }
    const icu::Normalizer2& nfc = Nfc();
    UErrorCode status = U_ZERO_ERROR;
    const icu::StringPiece piece(value.data(), static_cast<std::int32_t>(value.size()));
    if (nfc.isNormalizedUTF8(piece, status) && U_SUCCESS(status)) {
        DecodeUtf8(value, composed);
        return;
    }
    // A failed quick check also ends up here, and ICU does nothing when handed a status that
    // already holds a failure.
    status = U_ZERO_ERROR;
    const icu::UnicodeString normalized =
        nfc.normalize(icu::UnicodeString::fromUTF8(piece), status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Unicode composition failed: " + std::string(u_errorName(status)));
    }
    composed.assign(normalized.getBuffer(), static_cast<std::size_t>(normalized.length()));
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A loop of its own, four characters at a time: most of a record is padding, and
// char_traits<char16_t> searches one character at a time through a set.
std::u16string_view WithoutTrailingSpaces(std::u16string_view text) {
    // All four units are alike, so the pattern holds in either byte order.
    constexpr std::uint64_t FourSpaces = 0x0020002000200020;
    std::size_t length = text.size();
    for (std::uint64_t four; length >= 4; length -= 4) {
        // Copied, not read through a cast pointer, because the position need not be aligned for 64
        // bits.
        std::memcpy(&four, text.data() + length - 4, sizeof four);
        if (four != FourSpaces) {
            break;
        }
    }
    // Takes the up to three spaces the first loop leaves. For "ab" and seven spaces, that loop
    // goes from 9 to 5 and stops at "b" with three spaces; this one goes on to 2.
    while (length > 0 && text[length - 1] == u' ') {
        --length;
    }
    return text.substr(0, length);
}

}  // namespace

// Gives the index where the first bad sequence begins, not that of the byte that spoils it, or
// npos for well-formed text, the empty one included.
std::size_t InvalidUtf8At(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t index = 0; index < size;) {
        const unsigned char lead = bytes[index];
        if (lead < 0x80) {
            ++index;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
        } else {
            return index;
        }
        // The length is tested first, so that a sequence cut off by the end is never read past it:
        // "a" and the bytes E2 82 give 1, as 1 + 3 is more than 3.
        if (index + length > size || bytes[index + 1] < low || bytes[index + 1] > high) {
            return index;
        }
        for (std::size_t next = 2; next < length; ++next) {
            if ((bytes[index + next] & 0xC0) != 0x80) {
                return index;
            }
        }
        index += length;
    }
    return std::string_view::npos;
}

void AppendUtf8(std::u16string_view text, std::string& out) {
    // Room for the longest form first, three bytes a unit, then cut to what was written.
    const std::size_t start = out.size();
    out.resize(start + 3 * text.size());
    // Taken after the resize, which may move the buffer.
    char* next = out.data() + start;
    for (std::size_t index = 0; index < text.size(); ++index) {
        char32_t code = text[index];
        if (code < 0x80) {
            *next++ = static_cast<char>(code);
            continue;
        }
        if (IsHighSurrogate(text[index]) && index + 1 < text.size() &&
            IsLowSurrogate(text[index + 1])) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[index + 1] - 0xDC00);
            // Skips the second half of the pair, which is already part of `code`.
            ++index;
        } else if (IsHighSurrogate(text[index]) || IsLowSurrogate(text[index])) {
            // Half a pair alone has no form in UTF-8, so the replacement character stands in for
            // it.
            code = 0xFFFD;
        }
        if (code < 0x800) {
            *next++ = static_cast<char>(0xC0 | (code >> 6));
            *next++ = static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *next++ = static_cast<char>(0xE0 | (code >> 12));
            *next++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *next++ = static_cast<char>(0x80 | (code & 0x3F));
        } else {  // two units gave four bytes
            *next++ = static_cast<char>(0xF0 | (code >> 18));
            *next++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *next++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *next++ = static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    // Three ASCII units reserve 9 bytes and use 3; the other 6 go here.
    out.resize(static_cast<std::size_t>(next - out.data()));
}

std::u16string_view ExportedContent(const PersonRecord& person, Field field) {
    return WithoutTrailingSpaces(person.Content(field));
}

std::string ExportedText(const PersonRecord& person, Field field) {
    std::string text;
    AppendUtf8(ExportedContent(person, field), text);
    return text;
}

bool SetImported(PersonRecord& person, Field field, std::string_view value) {
    // Reused from value to value: an import sets millions of them.
    thread_local std::u16string composed, storable;
    // Composed before the width is measured: "e" with a combining acute accent is two units as
    // given and one once composed.
    Compose(value, composed);
    // AppendStorable adds to the buffer, which still holds the previous value.
    storable.clear();
    const bool changed = AppendStorable(composed, LinesOf(field), storable);
    const std::size_t width = static_cast<std::size_t>(LayoutOf(field).Width);
    // Spaces past the width are the field's padding, not text cut off.
    const bool cut = WithoutTrailingSpaces(storable).size() > width;
    std::size_t end = storable.size();
    FitWidth(storable, width, end);
    person.LeftSet(field, storable);
    return changed || cut;
}

std::string StoredNote(const PersonRecord& person, Field field) {
    std::string stored;
    for (const char character : ExportedText(person, field)) {
        // A line break is written as a backslash and an "n", and its carriage return dropped, so
        // that the note stays on one line.
        if (character == '\r') {
            continue;
        }
        stored += character == '\n' ? std::string("\\n") : std::string(1, character);
    }
    return ColumnName(field) + " stored as \"" + stored + "\"";
}

}  // namespace giftkeeper
