// SPDX-License-Identifier: GPL-3.0-or-later
// Search: asks for a name and moves to the first person in the list whose stored name equals
// it, ignoring letter case and the spaces around the stored name.
#pragma once

#include <cstdint>

#include "core/list_browser.h"
#include "list/list_file.h"

namespace giftkeeper {

// Every letter the code page can store in upper case; the rest unchanged.
Text UpperCaseText(std::u16string_view text);

// The number of the first of records 1..count whose Name, without its surrounding spaces and in
// upper case, equals `upperName` exactly; 0 when none does. Only the stored records are read.
std::int32_t FindName(const ListFile& list, std::int32_t count, std::u16string_view upperName);

void cmdSearch_Click(ListBrowser& browser);

}  // namespace giftkeeper
