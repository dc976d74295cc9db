// SPDX-License-Identifier: GPL-3.0-or-later
// Stored records for tests and benchmarks, built by field: each field's bytes left-set at its
// place in the 804-byte record, cut to its width, and everything else spaces.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "list/person_record.h"

namespace giftkeeper {

// Record({{Field::Name, "Anna"}, {Field::Ring, "7"}}); the bytes as stored, Windows-1252.
std::string Record(const std::vector<std::pair<Field, std::string_view>>& fields = {});
// A record whose Name is `name` and all else spaces.
std::string NamedRecord(std::string_view name);
// `count` records named "Person 1", "Person 2", ...
std::string NumberedRecords(int count);

}  // namespace giftkeeper
