// SPDX-License-Identifier: GPL-3.0-or-later
// The import's entry: the input read and its people handed on.
#include "exchange/people_reader.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "exchange/exchange.h"

namespace giftkeeper {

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

void ReadPeople(ByteSource& input, PeopleSink& sink, ReadingDay today) {
    std::string bytes;
    char piece[1 << 16];
    for (std::size_t count; (count = input.Read(piece, sizeof piece)) > 0;) {
        bytes.append(piece, count);
    }
    const ImportedPeople imported = ReadPeople(bytes, today);
    for (const PersonRecord& person : imported.People) {
        sink.Person(person, 1);
    }
    for (const ImportNote& note : imported.Notes) {
        sink.Note(note);
    }
}

ImportedPeople ReadPeople(std::string_view bytes) {
    return ReadPeople(bytes, LocalToday());
}

}  // namespace giftkeeper
