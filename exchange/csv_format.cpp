// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the list as CSV, and reading CSV back into records, row by row.
#include "exchange/csv_format.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "exchange/stored_value.h"
#include "text/ascii.h"

namespace giftkeeper {
namespace {

void AppendCell(std::u16string_view cell, std::string& out) {
    // A leading space is quoted too: some readers drop unquoted spaces around a cell.
    // Looked for four characters at a time: a 16-bit lane of `word ^ pattern` is zero where the
    // character is the pattern's, and the subtraction finds a zero lane.
    const auto zeroLanes = [](std::uint64_t word, std::uint64_t pattern) -> std::uint64_t {
        const std::uint64_t masked = word ^ pattern;
        return (masked - 0x0001000100010001) & ~masked & 0x8000800080008000;
    };
    std::uint16_t special = 0;
    std::size_t index = 0;
    for (; index + 4 <= cell.size(); index += 4) {
        std::uint64_t word;
        std::memcpy(&word, cell.data() + index, sizeof word);
        special |= static_cast<std::uint16_t>(
            (zeroLanes(word, 0x002C002C002C002C) | zeroLanes(word, 0x0022002200220022) |
             zeroLanes(word, 0x000D000D000D000D) | zeroLanes(word, 0x000A000A000A000A)) != 0);
    }
    for (; index < cell.size(); ++index) {
        const std::uint16_t character = cell[index];
        special |= static_cast<std::uint16_t>((character == u',') | (character == u'"') |
                                              (character == u'\r') | (character == u'\n'));
    }
    const bool plain = special == 0;
    if (plain && !cell.starts_with(u' ')) {
        AppendUtf8(cell, out);
        return;
    }
    out += '"';
    for (std::size_t quote; (quote = cell.find(u'"')) != std::u16string_view::npos;) {
        AppendUtf8(cell.substr(0, quote + 1), out);
        out += '"';
        cell.remove_prefix(quote + 1);
    }
    AppendUtf8(cell, out);
    out += '"';
}

}  // namespace

void CsvWriter::Begin(std::string& out) {
    for (Field field : AllFields) {
        if (field != Field::Name) {
            out += ',';
        }
        out += ColumnName(field);
    }
    out += "\r\n";
}

void CsvWriter::Write(const PersonRecord& person, std::string& out) {
    for (Field field : AllFields) {
        if (field != Field::Name) {
            out += ',';
        }
        AppendCell(ExportedContent(person, field), out);
    }
    out += "\r\n";
}

}  // namespace giftkeeper
