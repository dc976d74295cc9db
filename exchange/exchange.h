// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of a format: a writer for each of CSV, vCard 4.0 and 3.0 and a printable HTML
// page, and the readers of CSV and vCard 2.1, 3.0 and 4.0 (people_reader.h), which know the
// format by its content. What the formats share is in people_format.h.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "exchange/people_format.h"
#include "exchange/people_reader.h"
#include "list/person_record.h"

namespace giftkeeper {

enum class ExportFormat { Csv, VCard, VCard3, Html };

std::unique_ptr<PeopleWriter> MakeWriter(ExportFormat format);

// The whole export of `people`, the blank ones left out.
std::string ExportPeople(ExportFormat format, std::span<const PersonRecord> people);

}  // namespace giftkeeper
