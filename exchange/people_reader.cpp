// SPDX-License-Identifier: GPL-3.0-or-later
// The import's entry: the input's encoding and format known from its content, its people
// handed on as the reader finds them.
#include "exchange/people_reader.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>

#include "exchange/csv_format.h"
#include "exchange/exchange.h"
#include "exchange/text_input.h"
#include "exchange/vcard_format.h"
#include "text/ascii.h"

namespace giftkeeper {
namespace {

// Passes everything on, and the note of the input's encoding in its place by line.
class OrderedSink : public PeopleSink {
  public:
    OrderedSink(PeopleSink& sink, TextInput& input) : sink_(sink), input_(input) {}

    void Person(const PersonRecord& person, std::int64_t line) override {
        NoteEncodingBefore(line);
        sink_.Person(person, line);
    }
    void Note(ImportNote note) override {
        NoteEncodingBefore(note.Line);
        sink_.Note(std::move(note));
    }
    void NoteEncodingBefore(std::int64_t line) {
        std::optional<ImportNote>& note = input_.EncodingNote();
        if (note && note->Line <= line) {
            sink_.Note(std::move(*note));
            note.reset();
        }
    }

  private:
    PeopleSink& sink_;
    TextInput& input_;
};

bool IsBlank(char character) {
    return character == ' ' || character == '\t' || character == '\r' || character == '\n';
}

// Whether the text begins, after blank lines, with BEGIN:VCARD; reads as much as it needs.
// Throws for text with nothing but blanks.
bool StartsWithVCard(TextInput& input) {
    constexpr std::string_view Begin = "begin:vcard";
    for (;;) {
        const std::string_view text = input.Rest();
        const auto start = std::find_if_not(text.begin(), text.end(), IsBlank) - text.begin();
        const std::string_view head = text.substr(static_cast<std::size_t>(start));
        if (head.size() >= Begin.size() || (input.AtEnd() && !head.empty())) {
            for (std::size_t index = 0; index < Begin.size(); ++index) {
                const char letter = index < head.size() ? AsciiLower(head[index]) : '\0';
                if (letter != Begin[index]) {
                    return false;
                }
            }
            return true;
        }
        if (input.AtEnd()) {
            throw ImportError(1, "the file is empty");
        }
        input.Fill();
    }
}

// Keeps the people who are someone, and every note.
class CollectingSink : public PeopleSink {
  public:
    explicit CollectingSink(ImportedPeople& imported) : imported_(imported) {}
    void Person(const PersonRecord& person, std::int64_t) override {
        if (!person.IsBlank()) {
            imported_.People.push_back(person);
        }
    }
    void Note(ImportNote note) override { imported_.Notes.push_back(std::move(note)); }

  private:
    ImportedPeople& imported_;
};

}  // namespace

std::size_t MemorySource::Read(char* into, std::size_t room) {
    const std::size_t count = std::min({room, piece_, bytes_.size() - position_});
    std::memcpy(into, bytes_.data() + position_, count);
    position_ += count;
    return count;
}

ReadingDay LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void ReadPeople(ByteSource& source, PeopleSink& sink, ReadingDay today) {
    TextInput input(source);
    OrderedSink ordered(sink, input);
    if (StartsWithVCard(input)) {
        ReadVCards(input, ordered, today);
    } else {
        ReadCsv(input, ordered, today);
    }
    ordered.NoteEncodingBefore(INT64_MAX);
}

ImportedPeople ReadPeople(std::string_view bytes, ReadingDay today) {
    ImportedPeople imported;
    MemorySource source(bytes);
    CollectingSink sink(imported);
    ReadPeople(source, sink, today);
    return imported;
}

ImportedPeople ReadPeople(std::string_view bytes) {
    return ReadPeople(bytes, LocalToday());
}

}  // namespace giftkeeper
