// SPDX-License-Identifier: GPL-3.0-or-later
// Search: asks for a name and moves to the first person in the list whose stored name equals
// it, ignoring letter case and the spaces around the stored name (the match is the list's own,
// in list/stored_name.h).
#pragma once

#include "core/list_browser.h"
#include "list/stored_name.h"

namespace giftkeeper {

void cmdSearch_Click(ListBrowser& browser);

}  // namespace giftkeeper
