// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the fields outside the program, and which writer a format has.
#include "exchange/exchange.h"

#include <array>

#include "exchange/csv_format.h"
#include "exchange/html_page.h"
#include "exchange/vcard_format.h"
#include "text/ascii.h"

namespace giftkeeper {
// Gives each field its outside name, picks the writer for a format and runs that writer over a
// span of people. ExportPeople drives the path: MakeWriter chooses the writer, then Begin, a Write
// for each person who is not blank, and End append to one string in that order. The names are
// looked up by the number of the field, so their order must match that of the Field enum.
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
        case ExportFormat::VCard3:
            return std::make_unique<VCardWriter>(VCardWriter::Version::V3);
        case ExportFormat::Html:
            return std::make_unique<HtmlPageWriter>();
    }
    // Reached only by a value that is none of the four enumerators, since each of those returns
    // above.
    return nullptr;
}

std::string ExportPeople(ExportFormat format, std::span<const PersonRecord> people) {
    const std::unique_ptr<PeopleWriter> writer = MakeWriter(format);
    std::string out;
    writer->Begin(out);
    for (const PersonRecord& person : people) {
        // Skipping happens here and not in the writers, so an empty span or one of blank people
        // alone still gives what Begin and End write.
        if (!person.IsBlank()) {
            writer->Write(person, out);
        }
    }
    writer->End(out);
    return out;
}

}  // namespace giftkeeper
