// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of a format: a writer for each of CSV, vCard 4.0 and a printable HTML page, and a
// reader for CSV and vCard 2.1, 3.0 and 4.0 that knows the format by its content. What the
// formats share is in people_format.h.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "exchange/people_format.h"
#include "list/person_record.h"

namespace giftkeeper {

enum class ExportFormat { Csv, VCard, Html };

std::unique_ptr<PeopleWriter> MakeWriter(ExportFormat format);

// The whole export of `people`, the blank ones left out.
std::string ExportPeople(ExportFormat format, std::span<const PersonRecord> people);

// The people of a CSV or vCard file, in the order they come; a file that begins (after a
// byte-order mark and blank lines) with BEGIN:VCARD is vCard, any other CSV. People whose
// every field is empty are not taken. Throws ImportError.
ImportedPeople ReadPeople(std::string_view bytes);

}  // namespace giftkeeper
