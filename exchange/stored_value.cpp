// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/stored_value.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <stdexcept>

#include "exchange/exchange.h"
#include "list/code_page.h"

namespace giftkeeper {
namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// The value composed to NFC, in UTF-16. Plain ASCII is composed already and skips ICU.
std::u16string Composed(std::string_view value) {
    if (IsAscii(value)) {
        return std::u16string(value.begin(), value.end());
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Unicode composition is not available: " +
                                 std::string(u_errorName(status)));
    }
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(value.data(), static_cast<std::int32_t>(value.size())));
    const icu::UnicodeString composed = nfc->normalize(text, status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Unicode composition failed: " + std::string(u_errorName(status)));
    }
    return std::u16string(composed.getBuffer(), static_cast<std::size_t>(composed.length()));
}

bool IsLineBreak(char16_t character) {
    return character == u'\r' || character == u'\n' || character == 0x2028 || character == 0x2029;
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::u16string_view WithoutTrailingSpaces(std::u16string_view text) {
    const auto last = text.find_last_not_of(u' ');
    return last == std::u16string_view::npos ? std::u16string_view() : text.substr(0, last + 1);
}

}  // namespace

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
    for (std::size_t index = 0; index < text.size(); ++index) {
        char32_t code = text[index];
        if (IsHighSurrogate(text[index]) && index + 1 < text.size() &&
            IsLowSurrogate(text[index + 1])) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[index + 1] - 0xDC00);
            ++index;
        } else if (IsHighSurrogate(text[index]) || IsLowSurrogate(text[index])) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
}

std::string ExportedText(const PersonRecord& person, Field field) {
    std::string text;
    AppendUtf8(WithoutTrailingSpaces(person.Content(field)), text);
    return text;
}

bool SetImported(PersonRecord& person, Field field, std::string_view value) {
    const std::u16string composed = Composed(value);
    const bool multiLine = field == Field::Comments;
    // What the field would hold with room and characters enough, and what it can hold.
    std::u16string wanted, storable;
    wanted.reserve(composed.size());
    storable.reserve(composed.size());
    for (std::size_t index = 0; index < composed.size(); ++index) {
        const char16_t character = composed[index];
        if (IsLineBreak(character)) {
            if (character == u'\r' && index + 1 < composed.size() && composed[index + 1] == u'\n') {
                ++index;
            }
            if (multiLine) {
                wanted += u"\r\n";
                storable += u"\r\n";
            } else {
                wanted += u'\n';
                storable += u' ';
            }
        } else if (IsHighSurrogate(character) && index + 1 < composed.size() &&
                   IsLowSurrogate(composed[index + 1])) {
            wanted += character;
            wanted += composed[++index];
            storable += static_cast<char16_t>(UnstorableByte);
        } else {
            wanted += character;
            storable +=
                EncodeCharacter(character) ? character : static_cast<char16_t>(UnstorableByte);
        }
    }
    person.LeftSet(field, storable);
    return WithoutTrailingSpaces(person.Content(field)) != WithoutTrailingSpaces(wanted);
}

std::string StoredNote(const PersonRecord& person, Field field) {
    std::string stored;
    for (const char character : ExportedText(person, field)) {
        if (character == '\r') {
            continue;
        }
        stored += character == '\n' ? std::string("\\n") : std::string(1, character);
    }
    return ColumnName(field) + " stored as \"" + stored + "\"";
}

}  // namespace giftkeeper
