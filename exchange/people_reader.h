// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the people of another program's file: CSV or vCard, its format and encoding known
// from its content, read in bounded pieces and handed on person by person, with notes of what
// the import changed or left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "list/person_record.h"

namespace giftkeeper {

// A note for the import's report, at a line of the input.
struct ImportNote {
    std::int64_t Line = 0;
    // Empty for a note on one person's value (cut, '?', a line break turned into a space, a
    // phone number without a field): the report names each of these, summed up after the first
    // 20. Otherwise the kind of a note that recurs ("ORG left out", "birthday gave Age"): the
    // report gives one line per kind with the count and the first few lines.
    std::string Kind;
    std::string Text;
};

// Input that cannot be imported; nothing of it is.
class ImportError : public std::runtime_error {
  public:
    ImportError(std::int64_t line, const std::string& message)
        : std::runtime_error(message), line_(line) {}
    std::int64_t Line() const { return line_; }

  private:
    std::int64_t line_;
};

// Where the reader puts what it finds, in the order of the input.
class PeopleSink {
  public:
    virtual ~PeopleSink() = default;
    // Every row or card, empty ones too: the flow decides what is left out (empty, already on
    // the list, twice in the file) and says why. `line` is where it begins. A person's own
    // notes follow it, at its line or after.
    virtual void Person(const PersonRecord& person, std::int64_t line) = 0;
    virtual void Note(ImportNote note) = 0;
};

// The input, read in pieces: a file or standard input.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Up to `room` bytes into `into`; 0 at the end. Throws FileError.
    virtual std::size_t Read(char* into, std::size_t room) = 0;
    // Starts again from the first byte; false where it cannot (a pipe).
    virtual bool Rewind() = 0;
};

// Bytes already in memory, handed out in pieces of at most `piece` bytes.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes, std::size_t piece = std::size_t(-1))
        : bytes_(bytes), piece_(piece == 0 ? 1 : piece) {}
    std::size_t Read(char* into, std::size_t room) override;
    bool Rewind() override {
        position_ = 0;
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t piece_;
    std::size_t position_ = 0;
};

// The local date of the import, for a birthday's Age.
struct ReadingDay {
    int Year, Month, Day;
};

// Today in the local time zone.
ReadingDay LocalToday();

// Reads the people of a CSV or vCard input, its format and encoding known from its content,
// in bounded pieces: memory grows with the longest row or card, not with the input. Calls
// `sink` in input order. Throws ImportError (a line and a message) for input that cannot be
// imported; the flow then takes back whatever it had appended.
void ReadPeople(ByteSource& input, PeopleSink& sink, ReadingDay today);

// The whole input in memory, for the tests and the fuzz target: the people of ReadPeople
// above with the empty ones not taken, and every note.
struct ImportedPeople {
    std::vector<PersonRecord> People;
    std::vector<ImportNote> Notes;
};

ImportedPeople ReadPeople(std::string_view bytes, ReadingDay today);
ImportedPeople ReadPeople(std::string_view bytes);  // on the local date of today

}  // namespace giftkeeper
