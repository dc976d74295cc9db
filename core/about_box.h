// SPDX-License-Identifier: GPL-3.0-or-later
// The About button: the program's credits in one information box.
#pragma once

#include "core/window_operations.h"

namespace giftkeeper {

// The credits, lines joined with CR LF, no line break after the last.
Text AboutText();

void cmdAbout_Click(WindowOperations& window);

}  // namespace giftkeeper
