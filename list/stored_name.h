// SPDX-License-Identifier: GPL-3.0-or-later
// A person found in the list by name: the stored name, without the spaces around it and in
// upper case, equal to the one wanted. The search and the import's check for people already
// listed share it.
#pragma once

#include <cstdint>
#include <string_view>

#include "list/list_file.h"
#include "text/text.h"

namespace giftkeeper {

// Every letter the code page can store in upper case; the rest unchanged.
Text UpperCaseText(std::u16string_view text);

// The number of the first of records 1..count whose Name, without its surrounding spaces and in
// upper case, equals `upperName` exactly; 0 when none does. Only the stored records are read,
// and of a sparse list only its data.
std::int32_t FindName(const ListFile& list, std::int32_t count, std::u16string_view upperName);

}  // namespace giftkeeper
