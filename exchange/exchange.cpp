// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the fields outside the program, and which reader and writer a format has.
#include "exchange/exchange.h"

#include <array>

#include "exchange/csv_format.h"
#include "exchange/html_page.h"
#include "exchange/vcard_format.h"

namespace giftkeeper {
namespace {

bool StartsWithVCard(std::string_view text) {
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    if (text.starts_with(Bom)) {
        text.remove_prefix(Bom.size());
    }
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return false;
    }
    constexpr std::string_view Begin = "begin:vcard";
    const std::string_view head = text.substr(start, Begin.size());
    if (head.size() != Begin.size()) {
        return false;
    }
    for (std::size_t index = 0; index < Begin.size(); ++index) {
        const char letter =
            head[index] >= 'A' && head[index] <= 'Z' ? head[index] - 'A' + 'a' : head[index];
        if (letter != Begin[index]) {
            return false;
        }
    }
    return true;
}

}  // namespace

const std::string& ColumnName(Field field) {
    static const std::array<std::string, FieldCount> names = {
        "Name",  "Age",         "Relation",     "Home Phone", "Work Phone", "E-Mail", "Comments",
        "Shirt", "Pants Waist", "Pants Length", "Shoes",      "Hat",        "Ring",   "Coat",
    };
    return names[static_cast<int>(field)];
}

bool IsEmptyPerson(const PersonRecord& person) {
    for (Field field : AllFields) {
        for (const char16_t character : person.Content(field)) {
            if (character != u' ') {
                return false;
            }
        }
    }
    return true;
}

std::unique_ptr<PeopleWriter> MakeWriter(ExportFormat format) {
    switch (format) {
        case ExportFormat::Csv:
            return std::make_unique<CsvWriter>();
        case ExportFormat::VCard:
            return std::make_unique<VCardWriter>();
        case ExportFormat::VCard3:
            return std::make_unique<VCardWriter>(VCardWriter::Version::V3);
        case ExportFormat::Html:
            return std::make_unique<HtmlPageWriter>();
    }
    return nullptr;
}

std::string ExportPeople(ExportFormat format, std::span<const PersonRecord> people) {
    const std::unique_ptr<PeopleWriter> writer = MakeWriter(format);
    std::string out;
    writer->Begin(out);
    for (const PersonRecord& person : people) {
        if (!IsEmptyPerson(person)) {
            writer->Write(person, out);
        }
    }
    writer->End(out);
    return out;
}

ImportedPeople ReadPeople(std::string_view bytes, ReadingDay) {
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos || bytes == "\xEF\xBB\xBF") {
        throw ImportError(1, "the file is empty");
    }
    return StartsWithVCard(bytes) ? ReadVCards(bytes) : ReadCsv(bytes);
}

}  // namespace giftkeeper
