// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/csv_format.h"

#include <optional>
#include <vector>

#include "exchange/stored_value.h"

namespace giftkeeper {
namespace {

void AppendCell(const std::string& cell, std::string& out) {
    // A leading space is quoted too: some readers drop unquoted spaces around a cell.
    if (cell.find_first_of(",\"\r\n") == std::string::npos && !cell.starts_with(' ')) {
        out += cell;
        return;
    }
    out += '"';
    for (const char character : cell) {
        if (character == '"') {
            out += '"';
        }
        out += character;
    }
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
    std::int64_t line;
    std::vector<std::string> cells;
};

// Splits the text into rows of cells, each with the line it begins on.
class CsvRows {
  public:
    explicit CsvRows(std::string_view text) : text_(text) {}

    std::optional<Row> Next() {
        if (position_ >= text_.size()) {
            return std::nullopt;
        }
        Row row{line_, {}};
        for (;;) {
            row.cells.push_back(Cell());
            if (position_ >= text_.size()) {
                return row;
            }
            const char separator = text_[position_++];
            if (separator == ',') {
                continue;
            }
            if (separator == '\r' && position_ < text_.size() && text_[position_] == '\n') {
                ++position_;
            }
            ++line_;
            return row;
        }
    }

  private:
    std::string Cell() {
        std::string cell;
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
            return cell;
        }
        const std::size_t end = std::min(text_.find_first_of(",\r\n", position_), text_.size());
        cell = text_.substr(position_, end - position_);
        position_ = end;
        return cell;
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
    for (const std::string& cell : header.cells) {
        const std::string name = Lowered(Trimmed(cell));
        std::optional<Field> match;
        for (Field field : AllFields) {
            if (Lowered(ColumnName(field)) == name) {
                match = field;
            }
        }
        if (match && taken[static_cast<int>(*match)]) {
            imported.notes.push_back(
                {header.line, "column \"" + cell + "\" comes twice; only the first is read"});
            match.reset();
        } else if (!match) {
            imported.notes.push_back(
                {header.line, "column \"" + cell + "\" is no field of the list; left out"});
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
        throw ImportError(header.line,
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
        AppendCell(ExportedText(person, field), out);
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
    std::optional<Row> header = rows.Next();
    while (header && header->cells.size() == 1 && header->cells[0].empty()) {
        header = rows.Next();
    }
    if (!header) {
        throw ImportError(1, "the file is empty");
    }
    const std::vector<std::optional<Field>> columns = ColumnFields(*header, imported);
    while (std::optional<Row> row = rows.Next()) {
        if (row->cells.size() > columns.size()) {
            throw ImportError(row->line, "this row has " + std::to_string(row->cells.size()) +
                                             " cells, more than the header's " +
                                             std::to_string(columns.size()));
        }
        PersonRecord person;
        std::vector<Field> changed;
        for (std::size_t index = 0; index < row->cells.size(); ++index) {
            if (columns[index] && SetImported(person, *columns[index], row->cells[index])) {
                changed.push_back(*columns[index]);
            }
        }
        if (IsEmptyPerson(person)) {
            continue;
        }
        for (Field field : changed) {
            imported.notes.push_back({row->line, StoredNote(person, field)});
        }
        imported.people.push_back(std::move(person));
    }
    return imported;
}

}  // namespace giftkeeper
