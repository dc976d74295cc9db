// SPDX-License-Identifier: GPL-3.0-or-later
// The buttons that move through the list and change it: New, Next, Previous, Delete and Exit.
#pragma once

#include "core/list_browser.h"

namespace giftkeeper {

// Saves the record on screen, then adds a blank record at the end and shows it.
void cmdNew_Click(ListBrowser& browser);

// Saves the record on screen and shows the next one; at the last record, beeps and says so.
void cmdNext_Click(ListBrowser& browser);

// Saves the record on screen and shows the one before; at record 1, beeps and says so.
void cmdPrevious_Click(ListBrowser& browser);

// After a Yes, removes the record on screen from the list, edits and all.
void cmdDelete_Click(ListBrowser& browser);

// After a Yes, saves the record on screen, closes the list and ends the program.
void cmdExit_Click(ListBrowser& browser);

// The window closed without Exit's question (its frame, the session's end, a signal to end):
// saves the record on screen as Next does, closes the list and ends the program.
void SaveAndEnd(ListBrowser& browser);

}  // namespace giftkeeper
