// SPDX-License-Identifier: GPL-3.0-or-later
// The input as UTF-8 text, decoded piece by piece from its bytes: UTF-8 with or without a
// byte-order mark, UTF-16 with one, and otherwise Windows-1252, the list's own code page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/people_reader.h"

namespace giftkeeper {

// Thrown by a reader that needs more of the text than it has to finish what it began; the
// reader starts again from what it last took once more is there.
struct MoreTextNeeded {};

class TextInput {
  public:
    explicit TextInput(ByteSource& source) : source_(source) {}

    // The text decoded and not yet taken.
    std::string_view Rest() const { return std::string_view(text_).substr(taken_); }
    // Whether the text will grow no more.
    bool AtEnd() const { return ended_; }
    // The first `count` bytes of Rest() are done with.
    void Take(std::size_t count) { taken_ += count; }
    // Decodes more, at least as much again as Rest() holds, or to the end. Throws
    // ImportError for text that changes its encoding midway.
    void Fill();

    // The note that the input was read as Windows-1252, once it is known, at the line where
    // the first byte that is not UTF-8 stands; taken by whoever reports it.
    std::optional<ImportNote>& EncodingNote() { return note_; }

  private:
    enum class Encoding { Undecided, Utf8, Utf16Little, Utf16Big, Windows1252 };

    void Decode(std::string_view bytes, bool last);
    std::size_t DecodeUtf8(std::string_view bytes, bool last);
    std::size_t DecodeUtf16(std::string_view bytes, bool last);
    void DecodeWindows1252(std::string_view bytes);
    void AppendCode(char32_t code);
    void CountLines(std::string_view text);

    ByteSource& source_;
    Encoding encoding_ = Encoding::Undecided;
    std::string text_;
    std::size_t taken_ = 0;
    bool ended_ = false;
    std::string carried_;  // bytes of a character that the next piece completes
    std::array<char, 1 << 16> piece_{};
    bool utf8Known_ = false;  // by a byte-order mark or a sequence of more than one byte
    char16_t high_ = 0;       // a UTF-16 high surrogate waiting for its low half
    std::int64_t lines_ = 0;  // line ends in the text decoded so far
    bool afterCr_ = false;
    std::optional<ImportNote> note_;
};

}  // namespace giftkeeper
