// SPDX-License-Identifier: GPL-3.0-or-later
// Decoding the input's bytes into UTF-8 as they come.
#include "exchange/text_input.h"

#include <algorithm>
#include <cstring>

#include "list/code_page.h"
#include "text/ascii.h"

namespace giftkeeper {
namespace {

// The length of the UTF-8 sequence at the start of `bytes`: its length when whole and
// well-formed, 0 when it is cut short by the end of `bytes` (and may yet be whole), -1 when it
// is not UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
int Utf8SequenceAt(const unsigned char* bytes, std::size_t size) {
    const unsigned char lead = bytes[0];
    int length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return -1;
    }
    for (int next = 1; next < length; ++next) {
        if (static_cast<std::size_t>(next) >= size) {
            return 0;
        }
        const unsigned char byte = bytes[next];
        if (next == 1 ? byte < low || byte > high : (byte & 0xC0) != 0x80) {
            return -1;
        }
    }
    return length;
}

}  // namespace

void TextInput::Fill() {
    if (ended_) {
        return;
    }
    // What was taken goes, so that the text holds no more than what a reader still needs.
    text_.erase(0, taken_);
    taken_ = 0;
    const std::size_t wanted = std::max(text_.size(), piece_.size());
    std::size_t read = 0;
    while (read < wanted) {
        const std::size_t count = source_.Read(piece_.data(), piece_.size());
        if (count == 0) {
            ended_ = true;
            break;
        }
        read += count;
        if (carried_.empty()) {
            Decode(std::string_view(piece_.data(), count), false);
        } else {
            carried_.append(piece_.data(), count);
            const std::string bytes = std::move(carried_);
            carried_.clear();
            Decode(bytes, false);
        }
    }
    if (ended_) {
        const std::string bytes = std::move(carried_);
        carried_.clear();
        Decode(bytes, true);
    }
}

void TextInput::Decode(std::string_view bytes, bool last) {
    if (encoding_ == Encoding::Undecided) {
        if (bytes.size() < 3 && !last) {
            carried_.assign(bytes);
            return;
        }
        if (bytes.starts_with(Utf8ByteOrderMark)) {
            encoding_ = Encoding::Utf8;
            utf8Known_ = true;  // the mark says so
            bytes.remove_prefix(Utf8ByteOrderMark.size());
        } else if (bytes.starts_with("\xFF\xFE")) {
            encoding_ = Encoding::Utf16Little;
            bytes.remove_prefix(2);
        } else if (bytes.starts_with("\xFE\xFF")) {
            encoding_ = Encoding::Utf16Big;
            bytes.remove_prefix(2);
        } else {
            encoding_ = Encoding::Utf8;
        }
    }
    std::size_t used = bytes.size();
    switch (encoding_) {
        case Encoding::Utf8:
            used = DecodeUtf8(bytes, last);
            break;
        case Encoding::Utf16Little:
        case Encoding::Utf16Big:
            used = DecodeUtf16(bytes, last);
            break;
        default:
            DecodeWindows1252(bytes);
            break;
    }
    carried_.assign(bytes.substr(used));
}

std::size_t TextInput::DecodeUtf8(std::string_view bytes, bool last) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t index = 0;
    while (index < size) {
        // Plain ASCII, nearly all of most files, eight bytes at a time.
        std::uint64_t eight;
        while (index + 8 <= size &&
               (std::memcpy(&eight, data + index, 8), (eight & 0x8080808080808080u) == 0)) {
            index += 8;
        }
        if (index >= size) {
            break;
        }
        if (data[index] < 0x80) {
            ++index;
            continue;
        }
        const int length = Utf8SequenceAt(data + index, size - index);
        if (length > 0) {
            utf8Known_ = true;
            index += static_cast<std::size_t>(length);
            continue;
        }
        if (length == 0 && !last) {
            break;  // the rest of the character comes with the next piece
        }
        // Not UTF-8. Text in the list's code page, if all before it was plain ASCII, which
        // reads the same in both, and no byte-order mark said UTF-8.
        const std::string_view valid = bytes.substr(0, index);
        text_ += valid;
        CountLines(valid);
        if (utf8Known_) {
            throw ImportError(lines_ + 1, "this line is not UTF-8 text");
        }
        encoding_ = Encoding::Windows1252;
        note_ = ImportNote{lines_ + 1, "read as Windows-1252",
                           "the file is not UTF-8 text; read as Windows-1252"};
        DecodeWindows1252(bytes.substr(index));
        return size;
    }
    const std::string_view valid = bytes.substr(0, index);
    text_ += valid;
    CountLines(valid);
    return index;
}

std::size_t TextInput::DecodeUtf16(std::string_view bytes, bool last) {
    const bool little = encoding_ == Encoding::Utf16Little;
    const std::size_t start = text_.size();
    std::size_t index = 0;
    for (; index + 1 < bytes.size(); index += 2) {
        const auto first = static_cast<unsigned char>(bytes[index]);
        const auto second = static_cast<unsigned char>(bytes[index + 1]);
        const auto unit =
            static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second);
        if (high_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendCode(0x10000 + ((char32_t(high_) - 0xD800) << 10) + (unit - 0xDC00));
                high_ = 0;
                continue;
            }
            AppendCode(0xFFFD);  // a high half alone
            high_ = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
        } else {
            AppendCode(unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
    }
    if (last) {
        if (high_ != 0 || index < bytes.size()) {
            AppendCode(0xFFFD);  // cut inside a character
        }
        high_ = 0;
        index = bytes.size();
    }
    CountLines(std::string_view(text_).substr(start));
    return index;
}

void TextInput::DecodeWindows1252(std::string_view bytes) {
    const std::size_t start = text_.size();
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80) {
            text_ += byte;
        } else {
            AppendCode(DecodeByte(value));
        }
    }
    CountLines(std::string_view(text_).substr(start));
}

void TextInput::AppendCode(char32_t code) {
    if (code < 0x80) {
        text_ += static_cast<char>(code);
    } else if (code < 0x800) {
        text_ += static_cast<char>(0xC0 | (code >> 6));
        text_ += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text_ += static_cast<char>(0xE0 | (code >> 12));
        text_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text_ += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text_ += static_cast<char>(0xF0 | (code >> 18));
        text_ += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text_ += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text_ += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A line ends at CR LF, LF or CR, as the readers count them.
void TextInput::CountLines(std::string_view text) {
    if (text.empty()) {
        return;
    }
    lines_ += std::count(text.begin(), text.end(), '\n');
    if (afterCr_ && text.front() == '\n') {
        --lines_;  // the end of a CR LF counted at its CR
    }
    for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
         cr = text.find('\r', cr + 1)) {
        ++lines_;
        if (cr + 1 < text.size() && text[cr + 1] == '\n') {
            --lines_;
        }
    }
    afterCr_ = text.back() == '\r';
}

}  // namespace giftkeeper
