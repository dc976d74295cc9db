// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the fields outside the program, and which reader and writer a format has.
#include "exchange/exchange.h"

#include <array>

#include "exchange/csv_format.h"
#include "exchange/html_page.h"
#include "exchange/vcard_format.h"
#include "text/ascii.h"

namespace giftkeeper {
namespace {

bool StartsWithVCard(std::string_view text) {
    text = WithoutByteOrderMark(text);
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        return false;
    }
    constexpr std::string_view Begin = "begin:vcard";
    return EqualIgnoringAsciiCase(text.substr(start, Begin.size()), Begin);
}

}  // namespace

const std::string& ColumnName(Field field) {
    static const std::array<std::string, FieldCount> names = {
        "Name",  "Age",         "Relation",     "Home Phone", "Work Phone", "E-Mail", "Comments",
        "Shirt", "Pants Waist", "Pants Length", "Shoes",      "Hat",        "Ring",   "Coat",
    };
    return names[static_cast<int>(field)];
}

std::unique_ptr<PeopleWriter> MakeWriter(ExportFormat format) {
    switch (format) {
        case ExportFormat::Csv:
            return std::make_unique<CsvWriter>();
        case ExportFormat::VCard:
            return std::make_unique<VCardWriter>();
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
        if (!person.IsBlank()) {
            writer->Write(person, out);
        }
    }
    writer->End(out);
    return out;
}

ImportedPeople ReadPeople(std::string_view bytes) {
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos ||
        bytes == Utf8ByteOrderMark) {
        throw ImportError(1, "the file is empty");
    }
    return StartsWithVCard(bytes) ? ReadVCards(bytes) : ReadCsv(bytes);
}

}  // namespace giftkeeper
