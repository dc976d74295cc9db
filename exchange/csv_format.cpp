// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the list as CSV, and reading CSV back into records, row by row.
#include "exchange/csv_format.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "exchange/stored_value.h"

namespace giftkeeper {
namespace {

void AppendCell(std::u16string_view cell, std::string& out) {
    // A leading space is quoted too: some readers drop unquoted spaces around a cell.
    const bool plain = std::none_of(cell.begin(), cell.end(), [](char16_t character) {
        return character == u',' || character == u'"' || character == u'\r' || character == u'\n';
    });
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

// The line on which `offset` lies; a line ends at CR LF, LF or CR.
std::int64_t LineAt(std::string_view text, std::size_t offset) {
    std::int64_t line = 1;
    for (std::size_t index = 0; index < offset && index < text.size(); ++index) {
        if (text[index] == '\n' ||
            (text[index] == '\r' && (index + 1 >= text.size() || text[index + 1] != '\n'))) {
            ++line;
        }
    }
    return line;
}

struct Row {
    std::int64_t Line = 0;
    std::vector<std::string> Cells;  // the first `Count` are this row's; kept for the next
    std::size_t Count = 0;
};

// Splits the text into rows of cells, each with the line it begins on.
class CsvRows {
  public:
    explicit CsvRows(std::string_view text) : text_(text) {}

    // Reads the next row into `row`, reusing its cells; false at the end of the text.
    bool Next(Row& row) {
        if (position_ >= text_.size()) {
            return false;
        }
        row.Line = line_;
        row.Count = 0;
        for (;;) {
            if (row.Count == row.Cells.size()) {
                row.Cells.emplace_back();
            }
            Cell(row.Cells[row.Count++]);
            if (position_ >= text_.size()) {
                return true;
            }
            const char separator = text_[position_++];
            if (separator == ',') {
                continue;
            }
            if (separator == '\r' && position_ < text_.size() && text_[position_] == '\n') {
                ++position_;
            }
            ++line_;
            return true;
        }
    }

  private:
    void Cell(std::string& cell) {
        cell.clear();
        if (position_ < text_.size() && text_[position_] == '"') {
            const std::int64_t opened = line_;
            ++position_;
            for (;;) {
                const std::size_t quote = text_.find('"', position_);
                if (quote == std::string_view::npos) {
                    throw ImportError(opened, "a quoted cell that begins here is never closed");
                }
                const std::string_view part = text_.substr(position_, quote - position_);
                line_ += LineAt(part, part.size()) - 1;
                cell += part;
                position_ = quote + 1;
                if (position_ < text_.size() && text_[position_] == '"') {
                    cell += '"';
                    ++position_;
                    continue;
                }
                break;
            }
            if (position_ < text_.size() && text_.find_first_of(",\r\n", position_) != position_) {
                throw ImportError(line_, "text after the closing quote of a cell");
            }
            return;
        }
        const std::size_t end = std::min(text_.find_first_of(",\r\n", position_), text_.size());
        cell.assign(text_.substr(position_, end - position_));
        position_ = end;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::int64_t line_ = 1;
};

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& letter : lowered) {
        if (letter >= 'A' && letter <= 'Z') {
            letter = static_cast<char>(letter - 'A' + 'a');
        }
    }
    return lowered;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The field of each column of the header, noting the columns of none.
std::vector<std::optional<Field>> ColumnFields(const Row& header, ImportedPeople& imported) {
    std::vector<std::optional<Field>> columns;
    std::vector<bool> taken(FieldCount, false);
    bool any = false;
    for (std::size_t index = 0; index < header.Count; ++index) {
        const std::string& cell = header.Cells[index];
        const std::string name = Lowered(Trimmed(cell));
        std::optional<Field> match;
        for (Field field : AllFields) {
            if (Lowered(ColumnName(field)) == name) {
                match = field;
            }
        }
        if (match && taken[static_cast<int>(*match)]) {
            imported.Notes.push_back(
                {header.Line, {}, "column \"" + cell + "\" comes twice; only the first is read"});
            match.reset();
        } else if (!match) {
            imported.Notes.push_back(
                {header.Line, {}, "column \"" + cell + "\" is no field of the list; left out"});
        } else {
            taken[static_cast<int>(*match)] = true;
            any = true;
        }
        columns.push_back(match);
    }
    if (!any) {
        std::string names;
        for (Field field : AllFields) {
            names += (names.empty() ? "" : ", ") + ColumnName(field);
        }
        throw ImportError(header.Line,
                          "the header row names none of the list's columns (" + names + ")");
    }
    return columns;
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

ImportedPeople ReadCsv(std::string_view text) {
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    if (text.starts_with(Bom)) {
        text.remove_prefix(Bom.size());
    }
    if (const std::size_t invalid = InvalidUtf8At(text); invalid != std::string_view::npos) {
        throw ImportError(LineAt(text, invalid), "this line is not UTF-8 text");
    }
    ImportedPeople imported;
    CsvRows rows(text);
    Row header;
    bool more = rows.Next(header);
    while (more && header.Count == 1 && header.Cells[0].empty()) {
        more = rows.Next(header);
    }
    if (!more) {
        throw ImportError(1, "the file is empty");
    }
    const std::vector<std::optional<Field>> columns = ColumnFields(header, imported);
    // At most a person a line: the records are not moved as the list of them grows. Only a
    // hint, kept modest, since a reserve is taken whole.
    imported.People.reserve(std::min<std::size_t>(
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1, 1 << 17));
    std::vector<Field> changed;
    for (Row row; rows.Next(row);) {
        if (row.Count > columns.size()) {
            throw ImportError(row.Line, "this row has " + std::to_string(row.Count) +
                                            " cells, more than the header's " +
                                            std::to_string(columns.size()));
        }
        PersonRecord person;
        changed.clear();
        for (std::size_t index = 0; index < row.Count; ++index) {
            if (columns[index] && SetImported(person, *columns[index], row.Cells[index])) {
                changed.push_back(*columns[index]);
            }
        }
        if (IsEmptyPerson(person)) {
            continue;
        }
        for (Field field : changed) {
            imported.Notes.push_back({row.Line, {}, StoredNote(person, field)});
        }
        imported.People.push_back(person);
    }
    return imported;
}

}  // namespace giftkeeper
