// SPDX-License-Identifier: GPL-3.0-or-later
// The people of an open list, read in large blocks for an export.
#pragma once

#include <cstdint>
#include <functional>

#include "list/list_file.h"

namespace giftkeeper {

// Calls `visit` with each of records 1..count that is not empty, in order. Records past the end
// of the file are blank, as they read, and a record cut short by it reads as the bytes present
// followed by spaces.
void ForEachPerson(const ListFile& list, std::int32_t count,
                   const std::function<void(const PersonRecord&)>& visit);

}  // namespace giftkeeper
